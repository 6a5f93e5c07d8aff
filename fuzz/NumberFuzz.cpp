// Fuzz target: the value converters GetNumber, GetTime and GetDouble over
// one text (the input up to its first zero byte).
//
// GetNumber must give the exact value of the leading run of digits and ","
// while it fits into 64 bits, and never less than 2^32 for a value of 2^32
// or more, so that the truncation check of a 32-bit setting sees it. GetTime
// either raises a message or gives a finite time of at least 0 and below
// the largest that three saturated fields and a fraction can spell; with
// hours allowed it accepts everything it accepts without, with the same
// value.
#include <cmath>
#include <string>

#include "Arg.h"
#include "FuzzEntries.h"

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The exact value of the leading digits-and-"," run, and whether it fits
// into 64 bits.
bool ReferenceNumber(const std::string& str, unsigned long long* pull) {
  unsigned long long ull = 0;
  for (char ch : str) {
    if (ch == ',') continue;
    if (!IsDigit(ch)) break;
    const unsigned d = static_cast<unsigned>(ch - '0');
    if (ull > (~0ull - d) / 10) return false;
    ull = ull * 10 + d;
  }
  *pull = ull;
  return true;
}

void CheckNumber(const std::string& str) {
  const ULONGLONG ull = CYmArg::GetNumber(str.c_str());
  unsigned long long ullRef = 0;
  if (ReferenceNumber(str, &ullRef))
    FuzzCheck(ull == ullRef, "GetNumber gives the value of the digits");
  else
    FuzzCheck(ull > 0xFFFFFFFFull, "GetNumber of a value beyond 64 bits stays beyond 32 bits");
}

// A time or no time (a message).
struct TIME {
  bool fOk;
  double d;
};

TIME Time(const std::string& str, BOOL fAllowHours) {
  try {
    return {true, CYmArg::GetTime(str.c_str(), fAllowHours)};
  } catch (CString& strMessage) {
    FuzzCheck(strMessage.Text()[0] != 0, "GetTime message has a text");
    return {false, 0.0};
  }
}

void CheckTime(const std::string& str) {
  // Three fields saturated at 2^32 - 1 as hours, minutes and seconds, and a
  // fraction below 1.
  const double dMax = 4294967295.0 * 3600 + 59 * 60 + 4294967295.0 + 1;
  const TIME t = Time(str, FALSE);
  const TIME tHours = Time(str, TRUE);
  for (const TIME& x : {t, tHours}) {
    if (!x.fOk) continue;
    FuzzCheck(std::isfinite(x.d), "GetTime gives a finite time");
    FuzzCheck(x.d >= 0.0 && x.d < dMax, "GetTime stays within its fields");
  }
  if (t.fOk) {
    FuzzCheck(tHours.fOk, "hours allowed accepts what hours up to 23 accepts");
    FuzzCheck(tHours.d == t.d, "the same time with hours allowed");
    FuzzCheck(t.d < 23 * 3600.0 + 59 * 60 + 4294967295.0 + 1, "hours up to 23");
  }
}

}  // namespace

int FuzzNumber(const uint8_t* pb, size_t cb) {
  if (cb > 4096) return 0;
  const std::string str(reinterpret_cast<const char*>(pb), cb);
  const std::string strText = str.substr(0, str.find('\0'));
  CheckNumber(strText);
  CheckTime(strText);
  CYmArg::GetDouble(strText.c_str());
  return 0;
}

SONILO_FUZZ_TARGET(FuzzNumber)
