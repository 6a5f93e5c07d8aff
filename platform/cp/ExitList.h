// Running the exit list (DosExitList) when the process ends.
#pragma once

#include "os2cp.h"

namespace cp {

// Runs the registered routines, lower order first (same order: in the order
// of adding), each with ulReason, on the calling thread. Only the first call
// in the life of the process runs them; later calls return at once.
void RunExitList(ULONG ulReason);

}  // namespace cp
