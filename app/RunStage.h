// The run stage of the program entry: load the multimedia libraries, then
// record or play.
#pragma once

#include "RunSettings.h"

// Returns the exit code (232 when the multimedia modules are not found);
// errors that the user is to see are thrown as CString (the entry reports
// them with exit code 1000).
LONG RunStage(const CRunSettings& rs);
