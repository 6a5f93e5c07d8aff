// The long options, looked for before the option table parses the line.
#include "LongOptions.h"

#include <cstdio>
#include <cstring>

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

LongOption OptionOfWord(PCSZ pch, size_t cch) {
  YM_GUARD("OptionOfWord");
  if (cch == 6 && std::strncmp(pch, "--help", cch) == 0) return LONG_OPTION_HELP;
  if (cch == 9 && std::strncmp(pch, "--version", cch) == 0) return LONG_OPTION_VERSION;
  return LONG_OPTION_NONE;
}

}  // namespace

LongOption FindLongOption(PCSZ pszCommandLine) {
  YM_GUARD("FindLongOption");
  PCSZ pch = pszCommandLine ? pszCommandLine : ProcessArguments();
  while (*pch) {
    while (IsBlank(*pch)) ++pch;
    if (!*pch) break;
    PCSZ pchWord = pch;
    bool fQuoted = false;
    while (*pch && (fQuoted || !IsBlank(*pch))) {
      if (*pch == '"') fQuoted = !fQuoted;
      ++pch;
    }
    // Inside quotes a blank does not end a word, so a quoted file name with blanks is passed over
    // as one piece.
    if (*pchWord == '"') continue;
    LongOption opt = OptionOfWord(pchWord, static_cast<size_t>(pch - pchWord));
    if (opt != LONG_OPTION_NONE) return opt;
  }
  return LONG_OPTION_NONE;
}

void PrintVersion() {
  YM_GUARD("PrintVersion");
  std::printf("sonilo %lu.%02lu\n", static_cast<unsigned long>(ulUsageVersionMajor),
              static_cast<unsigned long>(ulUsageVersionMinor));
  std::fflush(stdout);
}
