// The usage screen. On a console (standard output is a character device) the
// text goes to standard error and pages on the user's answer; into a file or
// a pipe it goes to standard output in one piece.
#include "Usage.h"

#include <cstdio>

#include "Trap.h"
#include "UsageKey.h"
#include "UsageText.h"
#include "os2cp.h"

namespace {

void WriteLines(std::FILE* pStream, const PCSZ* apszLines) {
  YM_GUARD("WriteLines");
  for (const PCSZ* ppsz = apszLines; *ppsz; ++ppsz) std::fputs(*ppsz, pStream);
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
  ULONG ulType = 0;
  ULONG ulAttr = 0;
  bool fPaging = DosQueryHType(1, &ulType, &ulAttr) == NO_ERROR && (ulType & 1);
  std::FILE* pStream = fPaging ? stderr : stdout;

  std::fprintf(pStream, "Sonilo by %s\n", szUsageMaker);
  std::fprintf(pStream, "Version %lu.%02lu\n", static_cast<unsigned long>(ulUsageVersionMajor),
               static_cast<unsigned long>(ulUsageVersionMinor));
  if (pszMessage)
    std::fprintf(pStream, "%s\n\n", pszMessage);
  else
    std::fputs(szUsageNoMessage, pStream);

  WriteLines(pStream, apszUsagePage1);
  if (fPaging)
    AskForMore(pStream, ulQuitCode);
  else
    std::fputs("\n", pStream);
  WriteLines(pStream, apszUsagePage2);
  if (fPaging) AskForMore(pStream, ulQuitCode);
  WriteLines(pStream, apszUsagePage3);
  std::fflush(pStream);
}
