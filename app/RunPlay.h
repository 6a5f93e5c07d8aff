// The play sequence of the run stage.
#pragma once

#include "RunSettings.h"

// Plays the file with the final settings: builds the player, opens the file
// (its format replaces the format settings), shows the panel, fixes the play
// window, opens and starts the device and runs until the playback ends.
// Returns the exit code: 0, or 27 after Esc (or SIGINT, SIGTERM, SIGHUP).
// Errors are thrown as CString.
LONG RunPlay(CRunSettings& rs);
