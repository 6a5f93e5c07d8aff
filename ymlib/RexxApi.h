// The interpreter's entry points, loaded on first use from module "REXX"
// (Regina), so that a run without a Rexx procedure never loads it. For the
// Rexx bridge's own files (it needs RexxSaa.h).
#pragma once

#include "RexxSaa.h"

struct CRexxApi {
  decltype(&rexx::RexxStart) pfnStart;
  decltype(&rexx::RexxRegisterExitExe) pfnRegisterExitExe;
  decltype(&rexx::RexxVariablePool) pfnVariablePool;
  decltype(&rexx::RexxFreeMemory) pfnFreeMemory;
};

// The entry points, or null when the module or one of them cannot be had
// (asked once per process; thread-safe).
const CRexxApi* YmRexxApi();
