// LevelPromille: a peak in promille of full scale.
#include "RecordLevel.h"

#include "Trap.h"

namespace {

const ULONG PROMILLE = 1000;

}  // namespace

ULONG LevelPromille(ULONG ulPeak, ULONG ulFullScale) {
  YM_GUARD("LevelPromille");
  return ulFullScale ? ulPeak * PROMILLE / ulFullScale : 0;
}
