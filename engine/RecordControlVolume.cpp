// Pause and the volumes as commands (the device commands take hmtxDart).
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"

void CRecordControl::TogglePause() {
  YM_GUARD("CRecordControl::TogglePause");
  rec.SetPause(rec.fPaused ? 0 : 1);
}

void CRecordControl::Volume(LONG lStep) {
  YM_GUARD("CRecordControl::Volume");
  rec.ChangeVolume(lStep);
}

void CRecordControl::MasterVolume(LONG lStep) {
  YM_GUARD("CRecordControl::MasterVolume");
  rec.ChangeMasterVolume(lStep);
}
