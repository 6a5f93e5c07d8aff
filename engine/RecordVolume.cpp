// Pause and the volumes of a run, shown on the panel.
#include "PanelLayout.h"
#include "PosLock.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

const ULONG PERCENT_MAX = 100;

// One step of a percentage: up to 100 at most, down to 0 at least.
ULONG StepPercent(ULONG ulValue, LONG lStep) {
  YM_GUARD("StepPercent");
  if (lStep > 0 && ulValue < PERCENT_MAX) {
    ulValue += static_cast<ULONG>(lStep);
    if (ulValue > PERCENT_MAX) ulValue = PERCENT_MAX;
  } else if (lStep < 0 && ulValue != 0) {
    ULONG ulDown = static_cast<ULONG>(-lStep);
    ulValue = ulDown > ulValue ? 0 : ulValue - ulDown;
  }
  return ulValue;
}

}  // namespace

void CRecord::SetPause(ULONG fOn) {
  YM_GUARD("CRecord::SetPause");
  if (fOn == fPaused) return;
  ULONG ulRow = usPanelRow + panel::ROW_VOLUMES;
  ULONG ulCol = usPanelCol + panel::COL_PAUSE;
  if (!fOn) {
    fPauseOnStart = 0;
    {
      CPosLock lock(hmtxPos);
      fPausedPosSet = 0;  // playing on from there
    }
    Resume();
    YmVioWrtCharStr(ulRow, ulCol, "      ");
  } else {
    Pause();
    PauseAtHeard();
    YmVioWrtCharStr(ulRow, ulCol, "paused");
  }
  fPaused = fOn;
}

void CRecord::ChangeVolume(LONG lStep) {
  YM_GUARD("CRecord::ChangeVolume");
  ulVolume = StepPercent(ulVolume, lStep);
  YmVioWrtCharStr(ulVolumeRow, ulVolumeCol, "% 3lu", ulVolume.load());
  fVolumeSet = 1;
  try {
    SetVolume(ulVolume);
  } catch (CString& str) {
    YmVioWrtCharStrAt(taMessage, str.Text());
  }
}

void CRecord::TellNoMasterVolume() {
  YM_GUARD("CRecord::TellNoMasterVolume");
  if (fNoMasterTold.exchange(1)) return;
  YmVioWrtCharStrAt(taMessage, "no master volume control");
}

void CRecord::ChangeMasterVolume(LONG lStep) {
  YM_GUARD("CRecord::ChangeMasterVolume");
  if (ulMasterVolume == YM_DART_NO_MASTER) {  // the field shows no value
    YmVioWrtCharStr(ulMasterVolRow, ulMasterVolCol, "   ");
    if (lStep) TellNoMasterVolume();
    return;
  }
  ULONG ulOld = ulMasterVolume;
  ulMasterVolume = StepPercent(ulMasterVolume, lStep);
  YmVioWrtCharStr(ulMasterVolRow, ulMasterVolCol, "% 3lu", ulMasterVolume.load());
  if (ulMasterVolume == ulOld) return;
  try {
    SetMasterVolume(ulMasterVolume);
  } catch (CString& str) {
    YmVioWrtCharStrAt(taMessage, str.Text());
  }
}

void CRecord::SetVolumes(LONG lVolume, LONG lMasterVolume) {
  YM_GUARD("CRecord::SetVolumes");
  if (lVolume != -1) {
    ulVolume = static_cast<ULONG>(lVolume);
    ChangeVolume(0);
  }
  if (lMasterVolume != -1) {
    SetMasterVolume(static_cast<ULONG>(lMasterVolume));
    if (usDeviceID && GetMasterVolume() == YM_DART_NO_MASTER) TellNoMasterVolume();
  }
}
