// The play sequence of the run stage.
#pragma once

#include "RunSettings.h"

// Plays the file with the final settings: builds the player, opens the file
// (its format, not the format settings, is played), shows the panel, fixes the play
// window, opens and starts the device and runs until the playback ends.
// Returns the exit code: 0, or 27 after Esc (or SIGINT, SIGTERM, SIGHUP).
// Errors are thrown as CString.
LONG RunPlay(const CRunSettings& rs);
