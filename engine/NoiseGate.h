// The noise gate of the record path: a buffer whose level is above the
// noise level is signal; one that is not arms the trailing time (see
// TrailingTime.h), unless it runs already or is over.
#pragma once

#include "os2def.h"

// True when ulLevel (promille) is above ulNoise. Signal ends a trailing
// time (*pulTrailLeft 0); no signal starts one of ulTrailBytes when none
// runs (*pulTrailLeft 0), and leaves a running or finished one alone.
bool GateOpens(ULONG ulLevel, ULONG ulNoise, ULONG ulTrailBytes, PULONG pulTrailLeft);
