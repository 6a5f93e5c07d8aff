// CutToTrail: a quiet buffer cut to the rest of the trailing time.
#include "TrailingTime.h"

#include "Trap.h"

TrailCut CutToTrail(ULONG cb, PULONG pulTrailLeft) {
  YM_GUARD("CutToTrail");
  TrailCut cut = {0, false};
  if (*pulTrailLeft <= 1) return cut;  // over: nothing is stored
  cut.cbStore = cb < *pulTrailLeft ? cb : *pulTrailLeft;
  *pulTrailLeft -= cut.cbStore;
  if (*pulTrailLeft == 0) {
    *pulTrailLeft = 1;  // over, and not to be armed again until signal
    cut.fOver = true;
  }
  return cut;
}
