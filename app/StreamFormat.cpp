// The sample format of a run.
#include "StreamFormat.h"

#include "Trap.h"

CStreamFormat FormatOf(const CRunSettings& rs) {
  YM_GUARD("FormatOf");
  return CStreamFormat{rs.ulBitsPerSample, rs.ulSamplesPerSec, rs.ulDataType, rs.ulChannels};
}
