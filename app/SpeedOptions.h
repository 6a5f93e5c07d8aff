// "--speed=X" and "--quality=MODE": the speed and resampling mode a playing
// run starts with, so that a script needs no keys. X is a factor from 0.001
// to 100 (at most three decimals count); MODE is "high" (band-limited),
// "real" (the default) or "block".
#pragma once

#include "Mem.h"
#include "RunSettings.h"
#include "os2def.h"

// The setters of the two option rows; a bad value raises a CString.
void SetSpeedOption(CRunSettings& rs, PCSZ pszValue);
void SetQualityOption(CRunSettings& rs, PCSZ pszValue);

// Takes the two options out of the command line (what the first long
// options left of it) into rs, and returns the rest of the line as it
// stands. Words in double quotes are no options; the value is used as
// written.
CString TakeSpeedOptions(PCSZ pszCommandLine, CRunSettings& rs);

// Raises a CString when the speed options were given for a recording.
void CheckSpeedOptions(const CRunSettings& rs);
