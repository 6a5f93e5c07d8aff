// The signals whose default action ends the process, apart from the faults
// and the interrupts (SIGINT, SIGTERM, SIGHUP): SIGQUIT, SIGABRT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS.
//
// During a run (an interrupt routine is set) such a signal ends the run as
// SIGTERM does: the interrupt routine runs, the recording is drained and its
// header completed, the terminal restored; then, when the process ends, it
// ends by that signal (its default action). Without a routine the process
// ends by the signal at once, after the exit list and the restore hooks.
// A second such signal while the first is pending ends the process at once.
//
// SIGXFSZ from the process's own ID (the system's at the file size limit, or
// raised by the process) is ignored, so that the write answers EFBIG (disk
// full); one sent by another process (kill) ends the process as above.
#pragma once

namespace cp {

bool IsEndingSignal(int sig);
// The dispositions (handlers that hand the signal to the interrupt reader).
void SetEndingDispositions();
// On the interrupt reader thread, outside signal context.
void OnEndingSignal(int sig);
// The signal that is to end the process once the run has ended; 0: none.
int PendingEndingSignal();

}  // namespace cp
