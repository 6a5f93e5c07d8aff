// The playing speed, the speed mode, the high mode and the direction as
// commands. Once used, the end of the file no longer ends playing.
#include "PosLock.h"
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"

namespace {

// The speed and mode now, read under hmtxPos (the mixer reads them there).
void SpeedNow(CRecord& rec, double* pdSpeed, ULONG* pfReal) {
  YM_GUARD("SpeedNow");
  CPosLock lock(rec.hmtxPos);
  *pdSpeed = rec.dSpeed;
  *pfReal = rec.fReal;
}

}  // namespace

ControlResult CRecordControl::SpeedTo(double dSpeed) {
  YM_GUARD("CRecordControl::SpeedTo");
  if (rec.fRecord) return CONTROL_IGNORED;
  double dNow;
  ULONG fReal;
  SpeedNow(rec, &dNow, &fReal);
  rec.fInteractive = 1;
  rec.ViewSpeed(fReal, dSpeed);  // takes hmtxPos
  return CONTROL_DONE;
}

ControlResult CRecordControl::SpeedBy(double dStep) {
  YM_GUARD("CRecordControl::SpeedBy");
  if (rec.fRecord) return CONTROL_IGNORED;
  double dNow;
  ULONG fReal;
  SpeedNow(rec, &dNow, &fReal);
  rec.fInteractive = 1;
  rec.ViewSpeed(fReal, dNow + dStep);
  return CONTROL_DONE;
}

ControlResult CRecordControl::ToggleMode() {
  YM_GUARD("CRecordControl::ToggleMode");
  if (rec.fRecord) return CONTROL_IGNORED;
  double dNow;
  ULONG fReal;
  SpeedNow(rec, &dNow, &fReal);
  rec.fInteractive = 1;
  rec.ViewSpeed(fReal ? 0 : 1, dNow);
  return CONTROL_DONE;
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
