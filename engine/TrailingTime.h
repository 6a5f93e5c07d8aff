// The trailing time: after the signal drops below the noise level, the
// record path goes on storing for this many bytes, then stores nothing
// until the gate opens again. The caller's *pulTrailLeft counts down the
// bytes still to store: 0 none armed (the gate arms it), 1 over (the gate
// leaves it alone), more: the bytes left.
#pragma once

#include "os2def.h"

struct TrailCut {
  ULONG cbStore;  // bytes of the buffer to store (0: none)
  bool fOver;     // this buffer used up the trailing time
};

// Cuts a buffer of cb bytes below the noise level to what the trailing
// time has left, and counts it down.
TrailCut CutToTrail(ULONG cb, PULONG pulTrailLeft);
