/*
 * Keeps a fixed table of modules and their reference counts. The two fixed slots are filled during
 * static initialization; AddModule takes later ones, and ReleaseModule frees them with their last
 * reference. After that start, changes and lookups by name or handle hold one mutex, while
 * HandleOfModulePath relies on the acquire load of fUsed. A slot's fields must therefore be
 * written before fUsed is set. The table never closes a library itself but hands the dlopen handle
 * back to the caller.
 */
#include "ModuleTable.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "os2cp.h"

namespace cp {

namespace {

// Includes the two fixed slots, which leaves 62 for loaded libraries.
constexpr size_t kModules = 64;
constexpr size_t kName = 260;

struct ModuleSlot {
  std::atomic<bool> fUsed{false};
  unsigned cRefs = 0;
  void* pvDl = nullptr;
  char szName[kName] = {};
  char szPath[PATH_MAX] = {};
};

// Slot i has handle i + 1.
ModuleSlot g_aModule[kModules];
std::mutex g_mtxModules;
// Written only during static initialization, which is why ProgramDirectory returns it without a
// lock.
char g_szProgramDir[PATH_MAX];

void CopyCut(char* pch, size_t cb, const char* psz) {
  size_t n = strlen(psz);
  if (n >= cb) n = cb - 1;
  memcpy(pch, psz, n);
  pch[n] = 0;
}

void SetFixed(size_t i, const char* pszName, const char* pszPath) {
  ModuleSlot& s = g_aModule[i];
  CopyCut(s.szName, sizeof s.szName, pszName);
  // A failed realpath leaves the buffer's content unspecified, so the path as given overwrites it.
  if (!realpath(pszPath, s.szPath)) CopyCut(s.szPath, sizeof s.szPath, pszPath);
  s.cRefs = 1;
  s.fUsed.store(true, std::memory_order_release);
}

struct InitAtLoad {
  InitAtLoad() {
    char szExe[PATH_MAX];
    // readlink does not terminate its result, so one byte is held back for the 0; a failure yields
    // an empty string.
    ssize_t n = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
    szExe[n > 0 ? n : 0] = 0;
    Dl_info info;
    const char* pszLayer =
        dladdr(reinterpret_cast<void*>(&DosLoadModule), &info) && info.dli_fname ? info.dli_fname : "";
    SetFixed(kDoscallsHandle - 1, "DOSCALLS", pszLayer);
    const char* pszBase = strrchr(szExe, '/');
    SetFixed(kProgramHandle - 1, pszBase ? pszBase + 1 : szExe, szExe);
    // Cutting at the last slash turns "/opt/app/bin/tool" into "/opt/app/bin".
    CopyCut(g_szProgramDir, sizeof g_szProgramDir, g_aModule[kProgramHandle - 1].szPath);
    char* pSlash = strrchr(g_szProgramDir, '/');
    if (pSlash) *pSlash = 0;
  }
} g_initAtLoad;

// Accepts handles 3 to 64 that are in use, so the fixed modules can be neither counted nor
// released. Callers hold g_mtxModules while they use the returned slot.
ModuleSlot* Loaded(HMODULE h) {
  if (h <= kProgramHandle || h > kModules) return nullptr;
  ModuleSlot& s = g_aModule[h - 1];
  return s.fUsed.load(std::memory_order_acquire) ? &s : nullptr;
}

}  // namespace

HMODULE FindModuleByName(const char* pszName) {
  std::lock_guard<std::mutex> lock(g_mtxModules);
  // Index 2 is handle 3, so the search skips the fixed modules.
  for (size_t i = kProgramHandle; i < kModules; ++i)
    if (g_aModule[i].fUsed.load(std::memory_order_relaxed) &&
        strcasecmp(g_aModule[i].szName, pszName) == 0)
      return static_cast<HMODULE>(i + 1);
  return 0;
}

HMODULE AddModule(const char* pszName, const char* pszRealPath, void* pvDl) {
  std::lock_guard<std::mutex> lock(g_mtxModules);
  for (size_t i = kProgramHandle; i < kModules; ++i) {
    ModuleSlot& s = g_aModule[i];
    if (s.fUsed.load(std::memory_order_relaxed)) continue;
    CopyCut(s.szName, sizeof s.szName, pszName);
    CopyCut(s.szPath, sizeof s.szPath, pszRealPath);
    s.pvDl = pvDl;
    s.cRefs = 1;
    s.fUsed.store(true, std::memory_order_release);
    return static_cast<HMODULE>(i + 1);
  }
  return 0;
}

void AddModuleReference(HMODULE h) {
  std::lock_guard<std::mutex> lock(g_mtxModules);
  if (ModuleSlot* p = Loaded(h)) ++p->cRefs;
}

bool ReleaseModule(HMODULE h, void** ppvDl) {
  std::lock_guard<std::mutex> lock(g_mtxModules);
  *ppvDl = nullptr;
  ModuleSlot* p = Loaded(h);
  if (!p) return false;
  // After two loads, the first release leaves *ppvDl null and the second hands over the library.
  if (--p->cRefs == 0) {
    *ppvDl = p->pvDl;
    p->fUsed.store(false, std::memory_order_release);
  }
  return true;
}

void* ModuleDlHandle(HMODULE h) {
  std::lock_guard<std::mutex> lock(g_mtxModules);
  ModuleSlot* p = Loaded(h);
  return p ? p->pvDl : nullptr;
}

HMODULE HandleOfModulePath(const char* pszRealPath) {
  for (size_t i = 0; i < kModules; ++i) {
    const ModuleSlot& s = g_aModule[i];
    // Slots without a path are passed over; if two handles share a file, the lower one is
    // returned.
    if (s.fUsed.load(std::memory_order_acquire) && s.szPath[0] && strcmp(s.szPath, pszRealPath) == 0)
      return static_cast<HMODULE>(i + 1);
  }
  return 0;
}

const char* ProgramDirectory() { return g_szProgramDir; }

}  // namespace cp
