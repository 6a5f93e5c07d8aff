// "--list-devices": the audio devices that the multimedia modules know.
#pragma once

#include "os2def.h"

// Writes the list to standard output; 0, or 232 (with a line on standard
// error) when the modules are missing or cannot list.
LONG ListDevices();
