// The snapshot of what the panel shows: the engine's stores and the
// console's copy.
#include "PlayWindow.h"
#include "Record.h"
#include "Trap.h"

// Hands out the snapshot as a whole copy and takes in position, levels and readout, all under
// mtxSnapshot. The returned copy is complete before the guard unlocks, so it holds no half-stored
// update. The three stores lock separately, so a new position can appear beside older levels.
RecordSnapshot CRecord::TakeSnapshot() const {
  YM_GUARD("CRecord::TakeSnapshot");
  std::lock_guard<std::mutex> lock(mtxSnapshot);
  return snapshot;
}

void CRecord::StorePosition() {
  YM_GUARD("CRecord::StorePosition");
  // Paused, the position heard (the queue is filled beyond it).
  const _qword qwPos = fPaused && fPausedPosSet ? qwPausedPos : ullBytes;
  _qword qwStart, qwEnd;
  if (!fRecord) PlayWindow(wav, &qwStart, &qwEnd);
  std::lock_guard<std::mutex> lock(mtxSnapshot);
  snapshot.fRecord = fRecord;
  snapshot.qwPos = qwPos;
  snapshot.qwEnd = wav.qwEndPos;
  snapshot.ulFrameBytes = ulFrameBytes;
  snapshot.ulSamplesPerSec = ulSamplesPerSec;
  snapshot.qwWindowStart = qwStart;
  snapshot.qwWindowEnd = qwEnd;
}

void CRecord::StoreLevels(const ULONG* aulPeak, ULONG cLevels) {
  YM_GUARD("CRecord::StoreLevels");
  // Channels beyond the maximum are dropped, and the reduced count is what gets stored.
  if (cLevels > LEVEL_CHANNELS_MAX) cLevels = LEVEL_CHANNELS_MAX;
  std::lock_guard<std::mutex> lock(mtxSnapshot);
  for (ULONG c = 0; c < cLevels; ++c) snapshot.aulLevel[c] = aulPeak[c];
  snapshot.cLevels = cLevels;
  snapshot.ulFullScale = ulFullScale;
  // Counts stores, so equal peaks twice in a row still show as a new measurement.
  ++snapshot.ulLevelSeq;
}

void CRecord::StoreReadout(const ResampleReadout& readout) {
  YM_GUARD("CRecord::StoreReadout");
  std::lock_guard<std::mutex> lock(mtxSnapshot);
  snapshot.readout = readout;
  ++snapshot.ulReadoutSeq;
}
