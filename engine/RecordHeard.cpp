// What the device has sounded, mapped back to the file: the queue of play
// buffers is filled ahead of it.
#include "PosLock.h"
#include "Record.h"
#include "Trap.h"

void CRecord::StreamStarts() {
  YM_GUARD("CRecord::StreamStarts");
  CPosLock lock(hmtxPos);
  heardLog.Restart(ullCarriedBytes);
  ullCarriedBytes = 0;  // a stream after a seek starts at 0
}

void CRecord::PauseAtHeard() {
  YM_GUARD("CRecord::PauseAtHeard");
  if (fRecord) return;
  const ULONG ulHeard = HeardFrames();  // not under hmtxPos: the mixer's routine takes it
  CPosLock lock(hmtxPos);
  _qword qwHeard;
  if (!heardLog.FilePos(ulHeard, ulFrameBytes, &qwHeard)) return;
  qwPausedPos = qwHeard;
  fPausedPosSet = 1;
}
