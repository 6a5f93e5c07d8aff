// The program's run sequence around its run stage: parse, validate, set the
// priority, run, report.
#pragma once

#include "RunSettings.h"

// The run stage: plays or records with the final settings (no longer
// changed once validated) and returns the exit code. Errors that the user is
// to see are thrown as CString.
typedef LONG (*PFNRUNSTAGE)(const CRunSettings& rs);

// Runs the sequence and returns the exit code: 0 after "--help",
// "--version", the usage screen asked for and the "/QApi" answer; 2 after a
// refused command line (its message and, for parser errors, the usage
// screen shown); 1000 when the run stage threw a CString (its text is
// written to standard error); otherwise the run stage's result.
// pszCommandLine replaces the process's own arguments when given.
LONG ProgramEntry(PFNRUNSTAGE pfnRunStage, PCSZ pszCommandLine = nullptr);

// The exit code of a run that a CString ended.
const LONG YM_EXIT_RUN_ERROR = 1000;
// The exit code of a command line that is refused.
const LONG YM_EXIT_USAGE = 2;
// The exit code when the multimedia modules cannot be loaded.
const LONG YM_EXIT_NO_MULTIMEDIA = 232;

// Sets the calling thread's priority for the run: the regular class, delta 0,
// whatever the switches say and whatever the parent ran at. The main thread
// waits and draws; only the threads that move audio run time critical (see
// AudioPriority.h), and a timed start or end raises it for its last wait.
void SetMainPriority();
