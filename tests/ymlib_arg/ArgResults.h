// Test helper: the results of a parser as one line of text, for example
// "f=44100 r pos=x.wav", so that a table row can state them compactly.
// An option without value shows its name alone; a value is shown after "="
// in square brackets when it contains a blank or is empty.
#pragma once

#include <string>

#include "Arg.h"

// Names of the ids used by the test tables.
inline std::string ArgIdName(ULONG ulId) {
  switch (ulId) {
    case 1: return "f";
    case 2: return "r";
    case 3: return "rexx";
    case 4: return "cfn";
    case 5: return "pos";
    case 6: return "m";
    case 7: return "on";
    case 8: return "Cs";
    case 9: return "comma";
    case 10: return "sub";
    case 11: return "a";
    case 12: return "b";
    case KArgIdBuiltIn: return "builtin";
    default: return "id" + std::to_string(ulId);
  }
}

inline std::string ArgResults(const CYmArg& arg) {
  std::string s;
  for (ULONG i = 0; i < arg.GetCount(); ++i) {
    ULONG ulId = 0, ulType = 0, ulIndex = 0;
    PCSZ pszValue = arg.GetArg(i, ulId, ulType, ulIndex);
    if (!s.empty()) s += ' ';
    s += ArgIdName(ulId);
    if (pszValue) {
      std::string v = pszValue;
      if (v.empty() || v.find(' ') != std::string::npos) v = "[" + v + "]";
      s += "=" + v;
    }
    if (CYmArg* pSub = arg.GetSubArg(i)) s += "{" + ArgResults(*pSub) + "}";
  }
  return s;
}
