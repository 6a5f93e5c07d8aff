// The long options, taken out before the parser reads the line.
#include "LongOptions.h"

#include <cstdio>
#include <cstring>

#include "OptionTable.h"
#include "Trap.h"
#include "UsageText.h"
#include "os2cp.h"

namespace {

// Looks for the long options by splitting the raw command line into words, so ProgramEntry can
// answer them before any settings exist. The scan stops at the first match and leaves the text
// unchanged. A zero byte is not a blank here, which is what ends the skipping of blanks at the end
// of the line.
bool IsBlank(CHAR ch) { return ch >= 1 && ch <= ' '; }

// The arguments after the program name of the process's command block.
PCSZ ProcessArguments() {
  YM_GUARD("ProcessArguments");
  PPIB ppib = nullptr;
  if (DosGetInfoBlocks(nullptr, &ppib) != NO_ERROR || !ppib || !ppib->pib_pchcmd) return "";
  PCSZ pszProgram = ppib->pib_pchcmd;
  // The program name ends with a zero and the arguments follow it directly.
  return pszProgram + std::strlen(pszProgram) + 1;
}

// The end of the word at pch: up to a blank outside double quotes.
PCSZ WordEnd(PCSZ pch) {
  YM_GUARD("WordEnd");
  bool fQuoted = false;
  while (*pch && (fQuoted || !IsBlank(*pch))) {
    if (*pch == '"') fQuoted = !fQuoted;
    ++pch;
  }
  return pch;
}

const CHAR chZero = 0;

// The text from pch to pchEnd as it stands.
CString Verbatim(PCSZ pch, PCSZ pchEnd) {
  YM_GUARD("Verbatim");
  CString str;
  str.Append(pch, static_cast<ULONG>(pchEnd - pch));
  str.Append(&chZero, 1);
  return str;
}

// The text of a word with its quotes removed; "" inside quotes is one quote.
CString Unquoted(PCSZ pch, PCSZ pchEnd) {
  YM_GUARD("Unquoted");
  CString str;
  bool fQuoted = false;
  for (; pch < pchEnd; ++pch) {
    if (*pch != '"') {
      str.Append(pch, 1);
    } else if (fQuoted && pch + 1 < pchEnd && pch[1] == '"') {
      str.Append(pch, 1);
      ++pch;
    } else {
      fQuoted = !fQuoted;
    }
  }
  str.Append(&chZero, 1);
  return str;
}

// A long option found on the line: its row and where its value begins
// (null: the word is the name alone).
struct LONGWORD {
  const OPTIONROW* pRow;
  PCSZ pchValue;
};

// The row of the stage that the word pchWord to pchEnd names: the name
// alone, or for a row with a value the name and "=".
LONGWORD FindLongWord(PCSZ pchWord, PCSZ pchEnd, ULONG ulStage) {
  YM_GUARD("FindLongWord");
  const size_t cchWord = static_cast<size_t>(pchEnd - pchWord);
  for (const OPTIONROW& row : aOptionRows) {
    if (row.ulStage != ulStage) continue;
    for (PCSZ pszName : row.apszNames) {
      if (!pszName) continue;
      const size_t cch = std::strlen(pszName);
      if (cchWord < cch || std::strncmp(pchWord, pszName, cch) != 0) continue;
      if (cchWord == cch && row.ulType != LONGVAL_TEXT) return {&row, nullptr};
      if (cchWord > cch && pchWord[cch] == '=' && row.ulType != LONGVAL_NONE)
        return {&row, pchWord + cch + 1};
    }
  }
  return {nullptr, nullptr};
}

}  // namespace

CString TakeLongOptions(PCSZ pszCommandLine, ULONG ulStage, CRunSettings& rs) {
  YM_GUARD("TakeLongOptions");
  PCSZ pch = pszCommandLine ? pszCommandLine : ProcessArguments();
  CString strRest;
  while (*pch) {
    PCSZ pchBlanks = pch;
    while (IsBlank(*pch)) ++pch;
    if (!*pch) break;
    PCSZ pchWord = pch;
    pch = WordEnd(pch);
    const LONGWORD word = FindLongWord(pchWord, pch, ulStage);
    if (!word.pRow) {
      strRest.Append(pchBlanks, static_cast<ULONG>(pch - pchBlanks));
      continue;
    }
    CString strValue;
    if (word.pRow->ulType == LONGVAL_TEXT) {
      strValue = Verbatim(word.pchValue, pch);
    } else if (word.pRow->ulType == LONGVAL_NAME) {
      PCSZ pchValue = word.pchValue;
      if (!pchValue) {  // "--name NAME": the next word
        while (IsBlank(*pch)) ++pch;
        pchValue = pch;
        pch = WordEnd(pch);
      }
      strValue = Unquoted(pchValue, pch);
    }
    if (word.pRow->fImpliesRecord) rs.fRecord = 1;
    word.pRow->pfnSet(rs, word.pRow->ulType == LONGVAL_NONE ? nullptr : strValue.Text());
  }
  strRest.Append(&chZero, 1);
  return strRest;
}

void SetHelpOption(CRunSettings& rs, PCSZ) {
  YM_GUARD("SetHelpOption");
  if (!rs.fHelp && !rs.fVersion) rs.fHelp = 1;
}

void SetVersionOption(CRunSettings& rs, PCSZ) {
  YM_GUARD("SetVersionOption");
  if (!rs.fHelp && !rs.fVersion) rs.fVersion = 1;
}

void SetDeviceOption(CRunSettings& rs, PCSZ pszValue) {
  YM_GUARD("SetDeviceOption");
  if (!pszValue || !pszValue[0]) throw CString("missing argument after \"%s\"", "--device");
  rs.strDevice = pszValue;
  rs.fDevice = 1;
}

void PrintVersion() {
  YM_GUARD("PrintVersion");
  std::printf("sonilo %lu.%02lu\n", static_cast<unsigned long>(ulUsageVersionMajor),
              static_cast<unsigned long>(ulUsageVersionMinor));
  std::fflush(stdout);
}
