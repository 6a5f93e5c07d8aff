// The usage screen. On a console (standard output is a character device) the
// text goes to standard error and, when that is a terminal, pages on the
// user's answer; into a file or a pipe it goes to standard output in one
// piece.
#include "Usage.h"

#include <cstdio>

#include "OptionTable.h"
#include "Trap.h"
#include "UsageKey.h"
#include "UsageText.h"
#include "os2cp.h"

namespace {

// Device attribute bits of a terminal (standard input and output device).
const ULONG DEVATTR_TERMINAL = 0x0003;

bool IsCharacterDevice(HFILE hf) {
  YM_GUARD("IsCharacterDevice");
  ULONG ulType = 0;
  ULONG ulAttr = 0;
  return DosQueryHType(hf, &ulType, &ulAttr) == NO_ERROR && (ulType & 1);
}

bool IsTerminal(HFILE hf) {
  YM_GUARD("IsTerminal");
  ULONG ulType = 0;
  ULONG ulAttr = 0;
  return DosQueryHType(hf, &ulType, &ulAttr) == NO_ERROR && (ulType & 1) &&
         (ulAttr & DEVATTR_TERMINAL) == DEVATTR_TERMINAL;
}

// A page: its fixed texts and the usage lines of the option rows it names.
void WritePage(std::FILE* pStream, const USAGEPIECE* aPieces) {
  YM_GUARD("WritePage");
  for (const USAGEPIECE* p = aPieces; p->pszText || p->pszOption; ++p) {
    if (p->pszText) {
      std::fputs(p->pszText, pStream);
      continue;
    }
    const OPTIONROW* pRow = FindOptionRow(p->pszOption);
    if (pRow && pRow->pszUsage) std::fputs(pRow->pszUsage, pStream);
  }
}

// The page break with paging: the prompt, then the answer. "n" ends the
// program here, with exit code ulQuitCode.
void AskForMore(std::FILE* pStream, ULONG ulQuitCode) {
  YM_GUARD("AskForMore");
  std::fputs(szUsagePrompt, pStream);
  if (ReadUsageAnswer()) return;
  std::fflush(stdout);
  std::fflush(stderr);
  DosExit(EXIT_THREAD, ulQuitCode);
}

}  // namespace

void ShowUsage(PCSZ pszMessage, ULONG ulQuitCode) {
  YM_GUARD("ShowUsage");
  // Pages are asked for only where a person reads them: standard error
  // redirected away from the terminal gets the whole text without a prompt.
  const bool fConsole = IsCharacterDevice(1);
  const bool fPaging = fConsole && IsTerminal(2);
  std::FILE* pStream = fConsole ? stderr : stdout;

  std::fprintf(pStream, "Sonilo by %s\n", szUsageMaker);
  std::fprintf(pStream, "Version %lu.%02lu\n", static_cast<unsigned long>(ulUsageVersionMajor),
               static_cast<unsigned long>(ulUsageVersionMinor));
  if (pszMessage)
    std::fprintf(pStream, "%s\n\n", pszMessage);
  else
    std::fputs(szUsageNoMessage, pStream);

  WritePage(pStream, aUsagePage1);
  if (fPaging)
    AskForMore(pStream, ulQuitCode);
  else
    std::fputs("\n", pStream);
  WritePage(pStream, aUsagePage2);
  if (fPaging) AskForMore(pStream, ulQuitCode);
  WritePage(pStream, aUsagePage3);
  std::fflush(pStream);
}
