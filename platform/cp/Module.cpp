// DosLoadModule, DosFreeModule, DosQueryModuleHandle, DosQueryProcAddr on
// dlopen/dlsym. "DOSCALLS" is the platform library itself: always loaded,
// its large-file calls reachable by ordinal, its Dos* calls by name.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ModuleTable.h"
#include "os2cp.h"

namespace {

// Cuts the text to cb - 1 characters and always terminates it: with cb 4, "ABCDEF" becomes "ABC".
// A null buffer or zero size is accepted because DosLoadModule passes its optional pszFailName
// straight through.
void CopyCut(char* pch, size_t cb, const char* psz) {
  if (!pch || cb == 0) return;
  size_t n = strlen(psz);
  if (n >= cb) n = cb - 1;
  memcpy(pch, psz, n);
  pch[n] = 0;
}

bool EndsWith(const char* psz, const char* pszEnd) {
  size_t n = strlen(psz), m = strlen(pszEnd);
  return n >= m && strcmp(psz + n - m, pszEnd) == 0;
}

// The environment is read on every call, and only the exact value "1" hides the large-file calls.
// DoscallsProc applies it to names and ordinals alike, so both ways of asking agree.
bool LargeFileHidden() {
  const char* psz = getenv("SONILO_NO_LARGEFILE");
  return psz && strcmp(psz, "1") == 0;
}

// Lazy binding: a module's functions are bound when first called, so that a
// start pays only for the ones the run uses (most of the multimedia modules'
// and the ALSA library's are never called in a run).
void* TryOpen(const char* pszPath) { return dlopen(pszPath, RTLD_LAZY | RTLD_LOCAL); }

// Modules of the system, asked for by name: the system's library by its
// soname, by the system's search alone.
struct SystemModule {
  const char* pszName;
  const char* pszLibrary;
};
const SystemModule kSystemModules[] = {
    {"REXX", "libregina.so.3"},  // the Rexx interpreter (Regina)
};

// The search order: a system module's library; a name with "/" or ending in
// ".so" as given; otherwise NAME.so in the program's directory, in
// ../lib/sonilo beside it, then by the system's search.
void* OpenModule(const char* pszName) {
  // A match is final even when the open fails: asking for "rexx" without the library installed
  // returns null and never tries rexx.so.
  for (const SystemModule& m : kSystemModules)
    if (strcasecmp(pszName, m.pszName) == 0) return TryOpen(m.pszLibrary);
  if (strchr(pszName, '/') || EndsWith(pszName, ".so")) return TryOpen(pszName);
  char sz[PATH_MAX];
  const char* pszDir = cp::ProgramDirectory();
  const char* const apszFormat[] = {"%s/%s.so", "%s/../lib/sonilo/%s.so"};
  for (const char* pszFormat : apszFormat) {
    // snprintf returns the length it needed, so a path that would be cut is skipped rather than
    // opened under a wrong name. An empty program directory is skipped too, since "%s/%s.so" would
    // then point into the root directory.
    if (*pszDir && snprintf(sz, sizeof sz, pszFormat, pszDir, pszName) < static_cast<int>(sizeof sz))
      if (void* pv = TryOpen(sz)) return pv;
  }
  snprintf(sz, sizeof sz, "%s.so", pszName);
  return TryOpen(sz);
}

// Copies the bits because C++ does not guarantee a cast between data and function pointers; the
// static_assert guards the size this depends on.
PFN ToPfn(void* pv) {
  PFN pfn;
  static_assert(sizeof pfn == sizeof pv, "function and data pointers have one size");
  memcpy(&pfn, &pv, sizeof pfn);
  return pfn;
}

bool IsLargeFileName(const char* psz) {
  return strcmp(psz, "DosOpenL") == 0 || strcmp(psz, "DosSetFilePtrL") == 0 ||
         strcmp(psz, "DosSetFileSizeL") == 0;
}

APIRET DoscallsProc(ULONG ordinal, PCSZ pszProcName, PFN* ppfn) {
  if (pszProcName) {
    // dlsym on a library handle also searches that library's dependencies, so the prefix test
    // keeps unrelated symbols such as "malloc" from being returned as DOSCALLS procedures. The
    // comparison is case-sensitive.
    if (strncmp(pszProcName, "Dos", 3) != 0 || (IsLargeFileName(pszProcName) && LargeFileHidden()))
      return ERROR_PROC_NOT_FOUND;
    Dl_info info;
    void* pvSelf = nullptr;
    // dladdr names the file holding this code, and RTLD_NOLOAD returns a handle only if that file
    // is already loaded. The open still adds a reference, which the dlclose below gives back.
    if (dladdr(reinterpret_cast<void*>(&DosLoadModule), &info) && info.dli_fname)
      pvSelf = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    void* pv = dlsym(pvSelf ? pvSelf : RTLD_DEFAULT, pszProcName);
    if (pvSelf) dlclose(pvSelf);
    if (!pv) return ERROR_PROC_NOT_FOUND;
    *ppfn = ToPfn(pv);
    return NO_ERROR;
  }
  // The ordinals below are all large-file calls, so hiding them rules out the whole switch.
  if (LargeFileHidden()) return ERROR_PROC_NOT_FOUND;
  switch (ordinal) {
    case 981: *ppfn = ToPfn(reinterpret_cast<void*>(&DosOpenL)); return NO_ERROR;
    case 988: *ppfn = ToPfn(reinterpret_cast<void*>(&DosSetFilePtrL)); return NO_ERROR;
    case 989: *ppfn = ToPfn(reinterpret_cast<void*>(&DosSetFileSizeL)); return NO_ERROR;
    default: return ERROR_PROC_NOT_FOUND;
  }
}

}  // namespace

extern "C" APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod) {
  // Cleared before any check, so the caller finds an empty string unless a load really failed.
  if (pszFailName && cbFailName) pszFailName[0] = 0;
  if (!pszModName || !*pszModName || !phmod) return ERROR_INVALID_PARAMETER;
  if (strcasecmp(pszModName, "DOSCALLS") == 0) {
    *phmod = cp::kDoscallsHandle;
    return NO_ERROR;
  }
  // The name is matched as it was passed, not by file. A repeated load shares the handle and adds
  // a reference, so each successful load needs its own DosFreeModule.
  if (HMODULE h = cp::FindModuleByName(pszModName)) {
    cp::AddModuleReference(h);
    *phmod = h;
    return NO_ERROR;
  }
  void* pvDl = OpenModule(pszModName);
  if (!pvDl) {
    CopyCut(pszFailName, cbFailName, pszModName);
    return ERROR_MOD_NOT_FOUND;
  }
  // The canonical path lets HandleOfModulePath match the path shown in the process's memory map.
  // If dlinfo gives nothing, it stays empty and that search skips the slot.
  char szReal[PATH_MAX] = "";
  struct link_map* plm = nullptr;
  if (dlinfo(pvDl, RTLD_DI_LINKMAP, &plm) == 0 && plm && plm->l_name)
    if (!realpath(plm->l_name, szReal)) CopyCut(szReal, sizeof szReal, plm->l_name);
  HMODULE h = cp::AddModule(pszModName, szReal, pvDl);
  if (!h) {
    // Without a slot no handle could ever close the library, so the dlopen is undone here.
    dlclose(pvDl);
    CopyCut(pszFailName, cbFailName, pszModName);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *phmod = h;
  return NO_ERROR;
}

extern "C" APIRET DosFreeModule(HMODULE hmod) {
  if (hmod == cp::kDoscallsHandle || hmod == cp::kProgramHandle) return NO_ERROR;
  void* pvDl = nullptr;
  if (!cp::ReleaseModule(hmod, &pvDl)) return ERROR_INVALID_HANDLE;
  // pvDl is set only when the last reference is gone. The table's mutex is already released, so
  // library destructors run by dlclose may call module functions without deadlocking.
  if (pvDl) dlclose(pvDl);
  return NO_ERROR;
}

extern "C" APIRET DosQueryModuleHandle(PCSZ pszModName, PHMODULE phmod) {
  if (!pszModName || !phmod) return ERROR_INVALID_PARAMETER;
  if (strcasecmp(pszModName, "DOSCALLS") == 0) {
    *phmod = cp::kDoscallsHandle;
    return NO_ERROR;
  }
  // No reference is added, so the handle lasts only as long as the loads already counted.
  HMODULE h = cp::FindModuleByName(pszModName);
  if (!h) return ERROR_MOD_NOT_FOUND;
  *phmod = h;
  return NO_ERROR;
}

extern "C" APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszProcName, PFN* ppfn) {
  if (!ppfn) return ERROR_INVALID_PARAMETER;
  if (hmod == cp::kDoscallsHandle) return DoscallsProc(ordinal, pszProcName, ppfn);
  void* pvDl = hmod == cp::kProgramHandle ? RTLD_DEFAULT : cp::ModuleDlHandle(hmod);
  if (!pvDl) return ERROR_INVALID_HANDLE;
  if (!pszProcName || !*pszProcName) return ERROR_PROC_NOT_FOUND;  // no ordinals in ELF
  void* pv = dlsym(pvDl, pszProcName);
  if (!pv) return ERROR_PROC_NOT_FOUND;
  *ppfn = ToPfn(pv);
  return NO_ERROR;
}
