// The audio source of "/src:x": a connector name or a literal number.
#pragma once

#include "os2def.h"

// Connector number of a name (case ignored), 0 for a name that is none.
ULONG ConnectorNumber(PCSZ pszName);

// Applies "/src:x" to *pulSource: a value that begins with a decimal digit
// gives the number of its leading digits with the top bit set (a connector
// number given literally); a connector name gives its number; anything
// else leaves *pulSource as it is.
void SetAudioSource(PCSZ pszValue, PULONG pulSource);
