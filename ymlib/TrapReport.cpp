// Trap report: serialization of reports and the end of the program when a
// thread traps a second time.
#include "TrapReport.h"

#include <cstdlib>

namespace {

HMTX CreateTrapMutex() {
  HMTX hmtx = 0;
  DosCreateMutexSem(nullptr, &hmtx, 0, FALSE);
  return hmtx;
}

HMTX g_hmtxTrap = CreateTrapMutex();
volatile TID g_tidLastReport = 0;

TID CurrentTid() {
  PTIB ptib = nullptr;
  DosGetInfoBlocks(&ptib, nullptr);
  return ptib && ptib->tib_ptib2 ? ptib->tib_ptib2->tib2_ultid : 0;
}

}  // namespace

void YmTrapLock() noexcept {
  APIRET rc = DosRequestMutexSem(g_hmtxTrap, 1000);
  for (int i = 0; rc == ERROR_TIMEOUT && i < 30; ++i) {
    PID pid;
    TID tid;
    ULONG ulCount;
    DosQueryMutexSem(g_hmtxTrap, &pid, &tid, &ulCount);
    rc = DosRequestMutexSem(g_hmtxTrap, 1000);
  }
}

void YmTrapUnlock() noexcept { DosReleaseMutexSem(g_hmtxTrap); }

bool YmHasSwitchIn(const char* pszText, const char* pszSwitch) noexcept {
  if (!pszText || !pszSwitch || !*pszSwitch) return false;
  const char* p = pszText;
  while (*p) {
    if (*p != pszSwitch[0]) {
      ++p;
      continue;
    }
    size_t i = 0;
    while (pszSwitch[i] && p[i] == pszSwitch[i] && p[i] != '\0' &&
           static_cast<unsigned char>(p[i]) >= '!')
      ++i;
    if (!pszSwitch[i] && (p[i] == ' ' || p[i] == '\0')) return true;
    p += i ? i : 1;
  }
  return false;
}

bool YmHasSwitch(const char* pszSwitch) noexcept {
  PPIB ppib = nullptr;
  DosGetInfoBlocks(nullptr, &ppib);
  if (!ppib || !ppib->pib_pchcmd) return false;
  const char* pszArgs = ppib->pib_pchcmd;
  while (*pszArgs) ++pszArgs;  // skip the program name
  return YmHasSwitchIn(pszArgs + 1, pszSwitch);
}

ULONG YmTrapReport(PEXCEPTIONREPORTRECORD, CYmGuard*, PCONTEXTRECORD, PULONG pulNesting) noexcept {
  const TID tid = CurrentTid();
  if (tid == g_tidLastReport) {
    // An enclosing guard sees what an inner one reported: end the program.
    YmTrapUnlock();
    DosRunRestoreHooks();
    std::_Exit(3);
  }
  g_tidLastReport = tid;
  DosExitMustComplete(pulNesting);
  YmTrapUnlock();
  return XCPT_CONTINUE_SEARCH;
}
