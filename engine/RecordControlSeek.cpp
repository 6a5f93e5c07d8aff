// CRecordControl::Seek: one way for the keys, the progress row and the end
// of the window to move the playing position, and heard at once. What the
// mixer and the device still hold is dropped, the position moves under
// hmtxPos, and the buffers are filled from there (a paused run stays paused).
#include "WindowPart.h"
#include "PlayWindow.h"
#include "PosLock.h"
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"

namespace {

enum : ULONG { SEEK_ABSOLUTE = 0, SEEK_RELATIVE = 1 };

// Under hmtxPos, before a relative seek: paused after a seek, the file goes
// back to the position that will be heard, so that seeks add up from there.
void SeekFromHeard(CRecord& rec) {
  YM_GUARD("SeekFromHeard");
  if (rec.fPaused && rec.fPausedPosSet) rec.wav.SetPos(rec.qwPausedPos);
}

// Under hmtxPos: the position to show (the heard one while paused after a
// seek, else the file's).
_qword HeardPosition(CRecord& rec) {
  YM_GUARD("HeardPosition");
  return rec.fPaused && rec.fPausedPosSet ? rec.qwPausedPos : rec.wav.GetBytePos();
}

// Under hmtxPos: the file position moves to the target.
void MoveTo(CRecord& rec, const SeekTarget& target) {
  YM_GUARD("MoveTo");
  switch (target.kind) {
    case SeekTarget::TO:
      rec.wav.Seek(SEEK_ABSOLUTE, target.dSeconds);
      break;
    case SeekTarget::BY:
      SeekFromHeard(rec);
      rec.wav.Seek(SEEK_RELATIVE, target.dSeconds);
      break;
    case SeekTarget::END:
      rec.wav.Seek(SEEK_ABSOLUTE, rec.wav.EndTime());
      break;
    case SeekTarget::PART: {
      _qword qwStart, qwEnd;
      PlayWindow(rec.wav, &qwStart, &qwEnd);
      rec.wav.SetPos(
          WindowPartPosition(target.ulPart, target.cParts, qwStart, qwEnd, rec.wav.BlockAlign()));
      break;
    }
  }
}

// After the move: the buffers filled from the new position. Errors of the
// refill go to the panel's message row. Paused, the position fields show
// the seek's target, not where the refill left the file.
void RefillAfterSeek(CRecord& rec) {
  YM_GUARD("RefillAfterSeek");
  {
    CPosLock lock(rec.hmtxPos);
    rec.qwPausedPos = rec.wav.GetBytePos();
    rec.fPausedPosSet = rec.fPaused ? 1 : 0;
  }
  try {
    rec.Requeue(rec.fPaused);
  } catch (CString& str) {
    rec.ShowMessage(PanelMessage::Text, str.Text());
  }
  CPosLock lock(rec.hmtxPos);
  if (rec.fPausedPosSet) rec.ullBytes = rec.qwPausedPos;
}

}  // namespace

ControlResult CRecordControl::Seek(const SeekTarget& target) {
  YM_GUARD("CRecordControl::Seek");
  if (rec.fRecord) return CONTROL_IGNORED;
  if (rec.wav.IsPipe()) return CONTROL_REFUSED_PIPE;
  rec.fInteractive = 1;
  rec.DropQueued();  // takes hmtxDart: not under hmtxPos
  {
    CPosLock lock(rec.hmtxPos);
    MoveTo(rec, target);
  }
  RefillAfterSeek(rec);
  return CONTROL_DONE;
}

void CRecordControl::SyncPosition() {
  YM_GUARD("CRecordControl::SyncPosition");
  if (rec.fRecord) return;
  CPosLock lock(rec.hmtxPos);
  rec.ullBytes = HeardPosition(rec);
}
