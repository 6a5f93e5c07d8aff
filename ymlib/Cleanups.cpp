// The scoped cleanup object and the ready-made cleanup procedures.
#include <cstdio>

#include "Malloc.h"
#include "ThreadCleanup.h"
#include "Trap.h"

CYmCleanup::CYmCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue)
    : entry{pfn, ulData, ulValue} {
  YM_GUARD("CYmCleanup::CYmCleanup");
  YmAddThreadCleanup(pfn, ulData, ulValue);
}

// Removes the registration, with the same three values it was made with, before the procedure runs
// here.
CYmCleanup::~CYmCleanup() noexcept(false) {
  YM_GUARD("CYmCleanup::~CYmCleanup");
  YmRemoveThreadCleanup(entry.pfn, entry.ulData, entry.ulValue);
  if (entry.pfn) entry.pfn(0, entry.ulData, entry.ulValue);
}

// pVariable is the address of the variable, not its value, so what counts is the pointer it holds
// when the cleanup runs.
void YmCleanupFree(ULONG, ULONG_PTR pVariable, ULONG_PTR) {
  YM_GUARD("YmCleanupFree");
  PVOID* ppv = reinterpret_cast<PVOID*>(pVariable);
  if (!ppv) return;
  YmFree(ppv);
  *ppv = nullptr;
}

// A handle of 0 counts as not open; zeroing the variable keeps a second run from closing the
// handle again.
void YmCleanupCloseFile(ULONG, ULONG_PTR pVariable, ULONG_PTR) {
  YM_GUARD("YmCleanupCloseFile");
  HFILE* phf = reinterpret_cast<HFILE*>(pVariable);
  if (!phf) return;
  if (*phf) DosClose(*phf);
  *phf = 0;
}

void YmCleanupCloseStream(ULONG, ULONG_PTR pVariable, ULONG_PTR) {
  YM_GUARD("YmCleanupCloseStream");
  std::FILE** ppf = reinterpret_cast<std::FILE**>(pVariable);
  if (!ppf) return;
  if (*ppf) std::fclose(*ppf);
  *ppf = nullptr;
}
