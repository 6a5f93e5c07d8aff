// The layer's ways out of the process. Each runs the exit list (once per
// process, see DosExitList) and the restore hooks before the process ends.
#pragma once

#include "os2cp.h"

namespace cp {

// Ends the process with ulCode: exit list (reason TC_EXIT), restore hooks,
// standard I/O flushed, _exit. Not for signal context.
[[noreturn]] void EndProcess(ULONG ulCode);

// Ends the process after an unhandled exception with exit code 3: exit list
// (TC_TRAP), restore hooks, _exit(3). fSignalContext: called from a signal
// handler (no stdio flush; a watchdog ends the process should an exit-list
// routine hang, and a fault inside the exit list skips the rest of it).
[[noreturn]] void EndProcessUnhandled(bool fSignalContext);

// Ends the process as signal sig would: exit list (TC_KILLPROCESS), restore
// hooks, then the signal's default action.
[[noreturn]] void EndProcessBySignal(int sig);

// The signal's default action: the process ends by it (the caller has run
// the restore hooks). EndProcess ends this way too when an ending signal is
// pending (EndingSignals.h).
[[noreturn]] void DieBySignal(int sig);

// True once one of the above has started.
bool ProcessEnding();

}  // namespace cp
