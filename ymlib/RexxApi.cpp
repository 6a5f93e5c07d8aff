// Loads the interpreter's module once and looks up its four entry points.
#include "RexxApi.h"

#include <mutex>

#include "Trap.h"
#include "os2cp.h"

namespace {

template <class F>
bool Lookup(HMODULE hmod, PCSZ pszName, F* ppfn) {
  PFN pfn = nullptr;
  if (DosQueryProcAddr(hmod, 0, pszName, &pfn) != NO_ERROR || !pfn) return false;
  // Through void (*)(), the type that stands for any function.
  *ppfn = reinterpret_cast<F>(reinterpret_cast<void (*)()>(pfn));
  return true;
}

bool Load(CRexxApi* pApi) {
  YM_GUARD("Load");
  char szFail[64];
  HMODULE hmod = 0;
  if (DosLoadModule(szFail, sizeof szFail, "REXX", &hmod) != NO_ERROR) return false;
  // The module stays loaded for the process: the interpreter keeps state.
  return Lookup(hmod, "RexxStart", &pApi->pfnStart) &&
         Lookup(hmod, "RexxRegisterExitExe", &pApi->pfnRegisterExitExe) &&
         Lookup(hmod, "RexxVariablePool", &pApi->pfnVariablePool) &&
         Lookup(hmod, "RexxFreeMemory", &pApi->pfnFreeMemory);
}

}  // namespace

const CRexxApi* YmRexxApi() {
  static CRexxApi api;
  static bool fLoaded = false;
  static std::once_flag once;
  std::call_once(once, [] { fLoaded = Load(&api); });
  return fLoaded ? &api : nullptr;
}
