// Layer-internal entry points of the semaphore table.
#pragma once

#include "os2cp.h"

namespace cp {

// A thread ended: every mutex it still owned becomes "owner died".
void MutexOwnerEnded(TID tid, ULONG ulGen);
// Whether h is an open event semaphore.
bool IsEventSem(HSEM h);

}  // namespace cp
