// The run options that the recorder/player, its paths and its console read:
// filled by the option loop, completed by validation, then only read. The
// recorder/player keeps a const copy; what changes during a run (the pause
// that the first Space ends, the trail that elapsed) is state of its own.
#pragma once

#include "os2def.h"

// The largest output file without 64-bit file access, and with it.
const ULONGLONG YM_MAX_FILE_SIZE_32 = 0x7FFFFFFFull;
const ULONGLONG YM_MAX_FILE_SIZE_64 = 0x7FFFFFFFFFFFFFFFull;

struct CRunOptions {
  ULONG ulNewNameMode = 0;      // "/cfn": 1 numbered new names, 2 date-and-time names
  ULONG fLowPriority = 0;       // "/LowPri"
  ULONG ulPlayBufferCount = 4;  // "/bufcnt"
  ULONG fPauseOnStart = 0;      // "/p"
  ULONG fNewFileKey = 0;        // "/en": key N starts a new file
  ULONG fYellowBar = 1;         // cleared by "/nyc"
  ULONG fRedBar = 1;            // cleared by "/nrc"
  ULONG ulYellowLevel = 85;     // "/ycl"
  ULONG fOsz = 0;               // "/osz": test oscillator and speed diagnostics
  ULONG fNoCodePage = 0;        // "/nocp"
  ULONG fDebug = 0;             // "/debug"
  ULONG fRecDebug = 0;          // "/recdebug"
  ULONG fEndAfterTrail = 0;     // "/end": the recording ends when the trail elapsed
  ULONGLONG ullMaxFileSize = YM_MAX_FILE_SIZE_32;  // "/max"; validation bounds it

  // "/LowPri" and "/recdebug" keep the program's threads at regular priority.
  bool LowPriority() const { return fLowPriority != 0 || fRecDebug != 0; }
};
