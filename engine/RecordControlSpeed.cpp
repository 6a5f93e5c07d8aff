// The playing speed, the speed mode, the high mode and the direction as
// commands. Once used, the end of the file no longer ends playing.
#include "PosLock.h"
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"

namespace {

// A change of the speed line: the new speed is the speed now times dKeep
// plus dAdd; fTurnMode switches between real and block.
struct SpeedChange {
  double dKeep;
  double dAdd;
  bool fTurnMode;
};

ControlResult ChangeSpeed(CRecord& rec, const SpeedChange& change) {
  YM_GUARD("ChangeSpeed");
  if (rec.fRecord) return CONTROL_IGNORED;
  double dNow;
  ULONG fReal;
  {
    CPosLock lock(rec.hmtxPos);  // the mixer reads them there
    dNow = rec.dSpeed;
    fReal = rec.fReal;
  }
  rec.fInteractive = 1;
  if (change.fTurnMode) fReal = fReal ? 0 : 1;
  rec.ViewSpeed(fReal, dNow * change.dKeep + change.dAdd);  // takes hmtxPos
  return CONTROL_DONE;
}

}  // namespace

ControlResult CRecordControl::SpeedTo(double dSpeed) {
  YM_GUARD("CRecordControl::SpeedTo");
  return ChangeSpeed(rec, {0.0, dSpeed, false});
}

ControlResult CRecordControl::SpeedBy(double dStep) {
  YM_GUARD("CRecordControl::SpeedBy");
  return ChangeSpeed(rec, {1.0, dStep, false});
}

ControlResult CRecordControl::ToggleMode() {
  YM_GUARD("CRecordControl::ToggleMode");
  return ChangeSpeed(rec, {1.0, 0.0, true});
}

ControlResult CRecordControl::ToggleQuality() {
  YM_GUARD("CRecordControl::ToggleQuality");
  if (rec.fRecord) return CONTROL_IGNORED;
  rec.fInteractive = 1;
  rec.SetQuality(rec.fHighQuality ? 0 : 1);
  return CONTROL_DONE;
}

ControlResult CRecordControl::ToggleDirection() {
  YM_GUARD("CRecordControl::ToggleDirection");
  if (rec.fRecord) return CONTROL_IGNORED;
  if (rec.wav.IsPipe()) return CONTROL_REFUSED_PIPE;
  rec.fInteractive = 1;
  double dNow;
  ULONG fReal;
  {
    CPosLock lock(rec.hmtxPos);
    rec.fBackward = rec.fBackward ? 0 : 1;
    dNow = rec.dSpeed;
    fReal = rec.fReal;
  }
  rec.ViewSpeed(fReal, dNow);
  return CONTROL_DONE;
}
