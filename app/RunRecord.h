// The record sequence of the run stage.
#pragma once

#include "RunSettings.h"

// Records with the final settings: builds the recorder, shows the panel,
// opens the file, waits for a start time, opens and starts the device and
// runs until the recording ends. Returns the exit code: 0, or 27 after Esc
// (or SIGINT, SIGTERM, SIGHUP). Errors are thrown as CString.
LONG RunRecord(const CRunSettings& rs);
