// Restore hooks: up to 8 async-signal-safe functions that put the terminal
// back, run on every way out of the process (the layer's process ends, and
// a normal exit through atexit), last added first.
#include <atomic>

#include "os2cp.h"

namespace {

constexpr int kMaxHooks = 8;
std::atomic<PFNRESTORE> g_apfn[kMaxHooks];

}  // namespace

extern "C" APIRET DosAddRestoreHook(PFNRESTORE pfn) {
  if (!pfn) return ERROR_INVALID_PARAMETER;
  for (auto& a : g_apfn)
    if (a.load() == pfn) return NO_ERROR;
  for (auto& a : g_apfn) {
    PFNRESTORE pNull = nullptr;
    if (a.compare_exchange_strong(pNull, pfn)) return NO_ERROR;
  }
  return ERROR_NOT_ENOUGH_MEMORY;
}

extern "C" void DosRunRestoreHooks(void) {
  for (int i = kMaxHooks - 1; i >= 0; --i) {
    const PFNRESTORE pfn = g_apfn[i].load();
    if (pfn) pfn();
  }
}
