// The long options, taken out before the option table parses the line.
#include "LongOptions.h"

#include <cstdio>
#include <cstring>

#include "Trap.h"
#include "UsageText.h"
#include "os2cp.h"

namespace {

bool IsBlank(CHAR ch) { return ch >= 1 && ch <= ' '; }

// The arguments after the program name of the process's command block.
PCSZ ProcessArguments() {
  YM_GUARD("ProcessArguments");
  PPIB ppib = nullptr;
  if (DosGetInfoBlocks(nullptr, &ppib) != NO_ERROR || !ppib || !ppib->pib_pchcmd) return "";
  PCSZ pszProgram = ppib->pib_pchcmd;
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
  static const CHAR chZero = 0;
  str.Append(&chZero, 1);
  return str;
}

bool IsWord(PCSZ pch, PCSZ pchEnd, PCSZ pszWord) {
  const size_t cch = std::strlen(pszWord);
  return static_cast<size_t>(pchEnd - pch) == cch && std::strncmp(pch, pszWord, cch) == 0;
}

const char szDevice[] = "--device";

}  // namespace

void TakeLongOptions(PCSZ pszCommandLine, CLongOptions* pLong, CString* pstrRest) {
  YM_GUARD("TakeLongOptions");
  PCSZ pch = pszCommandLine ? pszCommandLine : ProcessArguments();
  *pstrRest = "";
  while (*pch) {
    PCSZ pchBlanks = pch;
    while (IsBlank(*pch)) ++pch;
    if (!*pch) break;
    PCSZ pchWord = pch;
    pch = WordEnd(pch);
    if (IsWord(pchWord, pch, "--help") || IsWord(pchWord, pch, "--version")) {
      if (!pLong->fHelp && !pLong->fVersion) (pchWord[2] == 'h' ? pLong->fHelp : pLong->fVersion) = 1;
    } else if (IsWord(pchWord, pch, "--list-devices")) {
      pLong->fListDevices = 1;
    } else if (IsWord(pchWord, pch, "--quiet")) {
      pLong->fQuiet = 1;
    } else if (IsWord(pchWord, pch, szDevice)) {
      while (IsBlank(*pch)) ++pch;
      PCSZ pchName = pch;
      pch = WordEnd(pch);
      pLong->strDevice = Unquoted(pchName, pch);
      pLong->fDevice = 1;
    } else if (std::strncmp(pchWord, "--device=", 9) == 0) {
      pLong->strDevice = Unquoted(pchWord + 9, pch);
      pLong->fDevice = 1;
    } else {
      pstrRest->Append(pchBlanks, static_cast<ULONG>(pch - pchBlanks));
      continue;
    }
    if (pLong->fDevice && !pLong->strDevice.Text()[0])
      throw CString("missing argument after \"%s\"", szDevice);
  }
  static const CHAR chZero = 0;
  pstrRest->Append(&chZero, 1);
}

void PrintVersion() {
  YM_GUARD("PrintVersion");
  std::printf("sonilo %lu.%02lu\n", static_cast<unsigned long>(ulUsageVersionMajor),
              static_cast<unsigned long>(ulUsageVersionMinor));
  std::fflush(stdout);
}
