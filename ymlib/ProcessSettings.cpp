// Initial values of the process-wide settings.
#include "ProcessSettings.h"

#include "Trap.h"

// Defines the settings with their defaults and a function that stores the same defaults again.
// Each default therefore stands twice and has to be changed in both places.
ULONG ulNewNameMode = 0;
ULONG fLowPriority = 0;
ULONG ulPlayBufferCount = 4;
std::atomic<ULONG> fPauseOnStart{0};
ULONG fNewFileKey = 0;
ULONG fQueryFileApi = 0;
ULONG fYellowBar = 1;
ULONG fRedBar = 1;
ULONG ulYellowLevel = 85;
ULONG fOsz = 0;
ULONG fNoCodePage = 0;
ULONG fDebug = 0;
ULONG fRecDebug = 0;
ULONG g_fEndAfterTrail = 0;
ULONGLONG ullMaxFileSize = 0x7FFFFFFFull;

// Apart from fPauseOnStart these are plain stores, so no other thread may use the settings during
// the call.
void ResetProcessSettings() {
  YM_GUARD("ResetProcessSettings");
  ulNewNameMode = 0;
  fLowPriority = 0;
  ulPlayBufferCount = 4;
  fPauseOnStart = 0;
  fNewFileKey = 0;
  fQueryFileApi = 0;
  fYellowBar = 1;
  fRedBar = 1;
  ulYellowLevel = 85;
  fOsz = 0;
  fNoCodePage = 0;
  fDebug = 0;
  fRecDebug = 0;
  g_fEndAfterTrail = 0;
  ullMaxFileSize = 0x7FFFFFFFull;
}
