// The multimedia library loader. The program does not link against the
// multimedia modules: MciLibLoad loads "MCIAPI" and "MDM" at start-up and
// looks up their entry points by name. Every media-control function that the
// program calls (mciSendCommand, mciGetErrorString, ... as declared in
// os2mci.h) is defined in the program as a stub of the same name that calls
// the entry point found, or returns -1 (0xFFFFFFFF) when it is missing.
//
// Why the stubs cannot be mixed up with the modules' own exports: the
// modules are opened with RTLD_LOCAL and the entry points are looked up in
// the module's own handle, so a lookup never finds the program's stub; the
// program's executable does not export its symbols, so a module cannot bind
// to a stub; and the modules are linked with -Bsymbolic, so that their
// internal calls bind inside the module even where a program would export a
// symbol of the same name.
//
// Errors: mciGetErrorString(0xFFFFFFFF, ...) says, in German, what is
// missing: "MCIAPI.DLL ist nicht geladen", "MDM.DLL ist nicht geladen" or
// "Funktion ist nicht geladen" (both modules loaded, the function missing).
//
// The program entry calls it once, unless "/debug" is given:
//   if (!fNoDevice && !MciLibLoad()) { fputs("Multimedia-DLLs not found\n", stderr); return 0; }
#pragma once

#include "os2cp.h"
#include "os2mci.h"

// The result of a stub whose entry point was not found.
const ULONG YM_MCI_NOT_LOADED = 0xFFFFFFFFu;

// Loads "MCIAPI" and "MDM" and looks up every entry point. Returns the module
// handle of MCIAPI, or 0 when MCIAPI could not be loaded (nothing else is
// looked up then). A missing MDM or a missing entry point does not make the
// load fail: the stubs concerned return -1. Called once, on the main thread,
// before any other thread starts.
HMODULE MciLibLoad();

// MciLibLoad with other module names or paths (tests use fake modules).
HMODULE MciLibLoadModules(PCSZ pszMciApiName, PCSZ pszMdmName);

// Frees both modules and forgets every entry point, as before the first
// load. For tests that load several sets of modules in one process; the
// program itself never frees the modules.
void MciLibUnload();
