// The modules the layer knows (internal): handle 1 is "DOSCALLS" (the
// platform library itself), handle 2 the program, handles from 3 up the
// shared libraries loaded by DosLoadModule. Writers serialise on a mutex;
// HandleOfModulePath reads without a lock (async-signal-safe).
#pragma once

#include <cstddef>

#include "os2def.h"

namespace cp {

constexpr HMODULE kDoscallsHandle = 1;
constexpr HMODULE kProgramHandle = 2;

// A loaded module by its name as DosLoadModule got it (case-insensitive);
// 0 when none.
HMODULE FindModuleByName(const char* pszName);
// Records a loaded shared library; 0 when the table is full.
HMODULE AddModule(const char* pszName, const char* pszRealPath, void* pvDl);
// Counts one more load of module h.
void AddModuleReference(HMODULE h);
// Drops one load; *ppvDl is set when the library is to be closed now.
// False when h is no loaded module.
bool ReleaseModule(HMODULE h, void** ppvDl);
// The dlopen handle of module h (>= 3), or null.
void* ModuleDlHandle(HMODULE h);
// The handle of the module whose file is pszRealPath (canonical); 0 when
// the layer does not know it.
HMODULE HandleOfModulePath(const char* pszRealPath);
// The directory of the running program, without a trailing "/".
const char* ProgramDirectory();

}  // namespace cp
