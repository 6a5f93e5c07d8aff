// The truncation check and the conversion from double of _qword.
#include "_qword.h"

#include <cmath>
#include <cstdio>

#include "Trap.h"
#include "os2cp.h"

namespace {

constexpr ULONG kXcptYmFatal = 0xC004FFFFu;

// Nearest integer, halves to the even neighbour, whatever the rounding mode.
double RoundHalfEven(double d) {
  const double dFloor = std::floor(d);
  const double dFraction = d - dFloor;
  if (dFraction > 0.5) return dFloor + 1.0;
  if (dFraction < 0.5) return dFloor;
  return std::fmod(dFloor, 2.0) == 0.0 ? dFloor : dFloor + 1.0;
}

}  // namespace

void YmQwordTruncation(ULONG ulLine, ULONG ulHigh, ULONG ulLow) {
  YM_GUARD("YmQwordTruncation");
  // On standard error: standard output may carry recorded samples. The
  // trap report's writer adds the line that names the report.
  std::fprintf(stderr, "Exception in _qword, line %lu, 64 bit to 32 bit truncation\n"
               "program terminated\n",
               static_cast<unsigned long>(ulLine));
  // The process may end inside the raise without flushing the streams.
  std::fflush(stdout);
  std::fflush(stderr);

  EXCEPTIONREPORTRECORD report{};
  report.ExceptionNum = kXcptYmFatal;
  report.fHandlerFlags = EH_NONCONTINUABLE;
  report.cParameters = 3;
  report.ExceptionInfo[0] = ulLine;
  report.ExceptionInfo[1] = ulHigh;
  report.ExceptionInfo[2] = ulLow;
  DosRaiseException(&report);
}

_qword _qword::FromDouble(double d) {
  YM_GUARD("_qword::FromDouble");
  if (std::isnan(d)) return _qword();
  const double dRounded = RoundHalfEven(d);
  constexpr double dTwo63 = 9223372036854775808.0;
  constexpr double dTwo64 = 18446744073709551616.0;
  if (dRounded >= dTwo64) return qwAllOnes;
  if (dRounded >= dTwo63) return FromUll(static_cast<ULONGLONG>(dRounded));
  if (dRounded < -dTwo63) return _qword(0u, 0x80000000u);
  return FromUll(static_cast<ULONGLONG>(static_cast<LONGLONG>(dRounded)));
}
