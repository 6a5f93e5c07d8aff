// Validation: the checks and corrections that turn the parsed values into
// final run settings before anything is opened.
#pragma once

#include "RunSettings.h"

// Validates and completes rs in the fixed order: empty file name, file
// modes, debug buffer size, maximum file size, "CON", the "/QApi" query, the
// ".wav" extension (when the last path component has no "."), the times
// (made absolute with dNow and dMidnight, today at 00:00:00, when
// recording), the bits of the data type and, for playing and appending, the
// case of the name's first letter (FileNameCase.h). Returns false after an
// early exit, whose message has been shown; *plExit (when given) receives
// the program's exit code then: 0 for the "/QApi" answer and for the
// missing file name after the usage screen was asked for, 2 for a refused
// command line.
bool ValidateSettings(CRunSettings& rs, double dNow, double dMidnight, LONG* plExit = nullptr);

// The smallest maximum file size that validation lets pass.
const ULONGLONG YM_MIN_FILE_SIZE = 1024;

// The message texts of the early exits.
extern const char szNoFileName[];
extern const char szEndBeforeStart[];
