// The error that ends a run. Any thread (buffer writer, mixer, device,
// entry) reports a failure here: its reason goes to standard error at once,
// on a line of its own, and a reason already reported is not written again.
// Once an error is reported, the program's exit code is 232 (1000 as the
// entry returns it), whatever else ended the run. Reporting does not end the
// run by itself: the reporter then calls EndOfStream (or throws).
#pragma once

#include "Mem.h"

// Writes the reason (once) and marks the run as failed.
void ReportRunError(const CString& strReason);
// Whether a run error was reported.
bool RunErrorReported();
// Forgets reported errors (tests that run several stages in one process).
void ResetRunError();
