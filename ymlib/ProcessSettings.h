// Process-wide settings: written by the option loop on the main thread
// before any other thread of the program starts, read by the recorder, the
// record and play paths, the panel and the keyboard thread. They sit at the
// bottom of the layers so that every folder can read them.
#pragma once

#include <atomic>

#include "os2def.h"

extern ULONG ulNewNameMode;      // "/cfn": 1 numbered new names, 2 date-and-time names
extern ULONG fLowPriority;       // "/LowPri"
extern ULONG ulPlayBufferCount;  // "/bufcnt"
extern std::atomic<ULONG> fPauseOnStart;  // "/p"; the first Space clears it (key thread)
extern ULONG fNewFileKey;        // "/en": key N starts a new file
extern ULONG fQueryFileApi;      // "/QApi"
extern ULONG fYellowBar;         // cleared by "/nyc"
extern ULONG fRedBar;            // cleared by "/nrc"
extern ULONG ulYellowLevel;      // "/ycl"
extern ULONG fOsz;               // "/osz": test oscillator and speed diagnostics
extern ULONG fNoCodePage;        // "/nocp"
extern ULONG fDebug;             // "/debug"
extern ULONG fRecDebug;          // "/recdebug"
extern ULONG g_fEndAfterTrail;   // "/end" sets 1; the record path sets 2 when the trail elapsed
extern ULONGLONG ullMaxFileSize; // "/max"; 0x7FFFFFFFFFFFFFFF with 64-bit file access

// Puts every process-wide setting back to its initial value.
void ResetProcessSettings();
