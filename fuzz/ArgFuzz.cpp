// Fuzz target: the command-line parser over the program's own option table,
// then the option loop over what it found; and the same text over a table
// that uses every kind of entry (blocks of sub-arguments, names without
// "/", names compared with case, terminators, repeated options), continued
// with a second text after the first line feed.
//
// Every result must name an entry of its table with that entry's id and
// type, and carry a value exactly when its type takes one. Errors are the
// parser's CString messages, which must not be empty.
#include <cstring>
#include <string>

#include "Arg.h"
#include "FuzzEntries.h"
#include "OptionLoop.h"
#include "OptionTable.h"
#include "RunSettings.h"

namespace {

const YMARGENTRY aSubTable[] = {
    {"a", 11, KArgTypNum, nullptr, 0},
    {"b", 12, KArgTypNone, nullptr, 0},
    {"t", 13, KArgTypTime | KArgOptional, nullptr, 0},
};

const YMARGENTRY aFeatureTable[] = {
    {"f", 1, KArgTypNum, nullptr, 0},
    {"r", 2, KArgTypNone, nullptr, 0},
    {"rexx", 3, KArgTypStr, nullptr, 0},
    {"cfn", 4, KArgOptional | KArgTypStr, nullptr, 0},
    {nullptr, 5, KArgMulti | KArgTypStr, nullptr, 0},
    {"m", 6, KArgMulti | KArgTypNone, nullptr, 0},
    {"on", 7, KArgNoSlash | KArgTypNone, nullptr, 0},
    {"Cs", 8, KArgCase | KArgTypNone, nullptr, 0},
    {",", 9, KArgNoSlash | KArgTerm | KArgMulti | KArgTypNone, nullptr, 0},
    {"sub", 10, KArgTypSub, aSubTable, 3},
    {"cs", 14, KArgCase | KArgTypTime, nullptr, 0},
};
const ULONG cFeatureTable = sizeof(aFeatureTable) / sizeof(aFeatureTable[0]);

// Whether the value kind of a type word takes a value text.
bool TakesValue(ULONG ulType) {
  const ULONG ulKind = ulType & KArgTypMask;
  return ulKind != KArgTypNone && ulKind != KArgTypSub;
}

// Checks every result of arg against its table; returns whether the option
// loop may run over it: no "/?" (the usage screen waits for a key) and no
// number of 2^32 or more (that ends the program by design).
bool CheckResults(CYmArg& arg, PCYMARGENTRY paTable, ULONG cEntries, int iDepth) {
  bool fLoopSafe = true;
  for (ULONG i = 0; i < arg.GetCount(); ++i) {
    ULONG ulId = 0, ulType = 0, ulIndex = 0;
    PCSZ pszValue = arg.GetArg(i, ulId, ulType, ulIndex);
    if (ulId == KArgIdBuiltIn) {
      FuzzCheck(ulIndex == cEntries || ulIndex == cEntries + 1, "built-in switch index");
      FuzzCheck(pszValue == nullptr, "built-in switch without value");
      continue;
    }
    FuzzCheck(ulIndex < cEntries, "result names an entry of the table");
    const YMARGENTRY& e = paTable[ulIndex];
    FuzzCheck(e.ulId == ulId, "result carries its entry's id");
    FuzzCheck((ulType & ~static_cast<ULONG>(KArgPositional)) == e.ulType, "result carries its entry's type");
    FuzzCheck(((ulType & KArgPositional) != 0) == (e.pszName == nullptr), "positional flag");
    if (!TakesValue(e.ulType))
      FuzzCheck(pszValue == nullptr, "no value for an entry without one");
    else if (!(e.ulType & KArgOptional))
      FuzzCheck(pszValue != nullptr, "a value for an entry that needs one");
    if (pszValue) FuzzCheck(std::strlen(pszValue) < 1u << 20, "value text ends");
    CYmArg* pSub = arg.GetSubArg(i);
    FuzzCheck((pSub != nullptr) == ((e.ulType & KArgTypMask) == KArgTypSub), "block of sub-arguments");
    if (pSub) {
      FuzzCheck(iDepth < 8, "sub-argument blocks nest");
      CheckResults(*pSub, e.paSub, e.cSub, iDepth + 1);
    }
    if (ulId == OPT_USAGE && paTable == aOptionTable) fLoopSafe = false;
    if ((e.ulType & KArgTypMask) == KArgTypNum && CYmArg::GetNumber(pszValue) > 0xFFFFFFFFull)
      fLoopSafe = false;
  }
  ULONG ulId = 0, ulType = 0, ulIndex = 0;
  FuzzCheck(arg.GetArg(arg.GetCount(), ulId, ulType, ulIndex) == nullptr, "no result past the count");
  return fLoopSafe;
}

void CheckMessage(const CString& str) {
  FuzzCheck(str.Text() != nullptr && str.Text()[0] != 0, "error message has a text");
}

void ParseProgramLine(const std::string& strLine) {
  try {
    CYmArg arg(aOptionTable, OPTION_TABLE_COUNT, strLine.data(), static_cast<ULONG>(strLine.size()));
    if (!CheckResults(arg, aOptionTable, OPTION_TABLE_COUNT, 0)) return;
    CRunSettings rs;
    try {
      ApplyOptions(arg, rs);
      FuzzCheck(std::memchr(rs.szFileName, 0, sizeof rs.szFileName) != nullptr, "file name ends");
    } catch (CString& str) {
      CheckMessage(str);
    }
  } catch (CString& str) {
    CheckMessage(str);
  }
}

void ParseFeatureLines(const std::string& strText) {
  const size_t iBreak = strText.find('\n');
  const std::string strFirst = strText.substr(0, iBreak);
  try {
    CYmArg arg(aFeatureTable, cFeatureTable, strFirst.data(), static_cast<ULONG>(strFirst.size()));
    CheckResults(arg, aFeatureTable, cFeatureTable, 0);
    if (iBreak != std::string::npos) {
      const std::string strRest = strText.substr(iBreak + 1);
      try {
        arg.Parse(strRest.data(), static_cast<ULONG>(strRest.size()));
      } catch (CString& str) {
        CheckMessage(str);
      }
      CheckResults(arg, aFeatureTable, cFeatureTable, 0);
      arg.GetType("/f");
      arg.GetType(strRest.c_str());
    }
  } catch (CString& str) {
    CheckMessage(str);
  }
}

}  // namespace

int FuzzArg(const uint8_t* pb, size_t cb) {
  if (cb > 1u << 16) return 0;
  const std::string strText(reinterpret_cast<const char*>(pb), cb);
  // An empty text with length 0 would mean "up to its zero"; that is the
  // same empty line.
  ParseProgramLine(strText);
  ParseFeatureLines(strText);
  return 0;
}

SONILO_FUZZ_TARGET(FuzzArg)
