// Validation: the checks and corrections that turn the parsed values into
// final run settings before anything is opened.
#pragma once

#include "RunSettings.h"

// Validates and completes rs in the fixed order: empty file name, file
// modes, debug buffer size, maximum file size, "CON", the "/QApi" query, the
// ".wav" extension (when the last path component has no "."), the times
// (made absolute with dNow and dMidnight, today at 00:00:00, when
// recording), the bits of the data type and the case of the name's first
// letter (FileNameCase.h). Returns false after an early exit, whose message
// has been shown; the program then ends with exit code 0.
bool ValidateSettings(CRunSettings& rs, double dNow, double dMidnight);

// The message texts of the early exits.
extern const char szNoFileName[];
extern const char szEndBeforeStart[];
