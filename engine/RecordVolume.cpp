// Pause and the volumes of a run, shown on the panel.
#include "PosLock.h"
#include "Record.h"
#include "Trap.h"

namespace {

const ULONG PERCENT_MAX = 100;

// One step of a percentage: up to 100 at most, down to 0 at least.
ULONG StepPercent(ULONG ulValue, LONG lStep) {
  // A step of 0 returns the value unchanged, which lets ChangeVolume(0) apply a volume as it
  // stands.
  YM_GUARD("StepPercent");
  if (lStep > 0 && ulValue < PERCENT_MAX) {
    ulValue += static_cast<ULONG>(lStep);
    if (ulValue > PERCENT_MAX) ulValue = PERCENT_MAX;
  } else if (lStep < 0 && ulValue != 0) {
    // The step is compared as a magnitude before subtracting, since ULONG would wrap below zero: 3
    // with a step of -5 gives 0, and 98 with +5 is cut from 103 to 100.
    ULONG ulDown = static_cast<ULONG>(-lStep);
    ulValue = ulDown > ulValue ? 0 : ulValue - ulDown;
  }
  return ulValue;
}

}  // namespace

void CRecord::SetPause(ULONG fOn) {
  YM_GUARD("CRecord::SetPause");
  if (fOn == fPaused) return;
  if (!fOn) {
    fPauseOnStart = 0;
    {
      // The lock covers the flag alone and is released before Resume runs.
      CPosLock lock(hmtxPos);
      fPausedPosSet = 0;  // playing on from there
    }
    Resume();
    ShowVolumeRow(PanelPart::Pause, 0);
  } else {
    Pause();
    PauseAtHeard();
    ShowVolumeRow(PanelPart::Pause, 1);
  }
  // Stored last: until here fPaused holds the old state, so the row is given its new value as an
  // argument.
  fPaused = fOn;
}

void CRecord::ChangeVolume(LONG lStep) {
  YM_GUARD("CRecord::ChangeVolume");
  ulVolume = StepPercent(ulVolume, lStep);
  ShowVolumeRow(PanelPart::Volume, ulVolume);
  // Set before the device call, so it stays set even if SetVolume throws; ulVolume then keeps the
  // new value too.
  fVolumeSet = 1;
  try {
    SetVolume(ulVolume);
  } catch (CString& str) {
    ShowMessage(PanelMessage::Text, str.Text());
  }
}

void CRecord::TellNoMasterVolume() {
  YM_GUARD("CRecord::TellNoMasterVolume");
  // The exchange returns the previous flag, so only the first caller shows the message, even if
  // two threads arrive together.
  if (fNoMasterTold.exchange(1)) return;
  ShowMessage(PanelMessage::NoMasterVolume);
}

void CRecord::ChangeMasterVolume(LONG lStep) {
  YM_GUARD("CRecord::ChangeMasterVolume");
  if (ulMasterVolume == YM_DART_NO_MASTER) {  // the field shows no value
    ShowVolumeRow(PanelPart::MasterVolume, YM_DART_NO_MASTER);
    if (lStep) TellNoMasterVolume();
    return;
  }
  ULONG ulOld = ulMasterVolume;
  ulMasterVolume = StepPercent(ulMasterVolume, lStep);
  ShowVolumeRow(PanelPart::MasterVolume, ulMasterVolume);
  // At a limit, or with a step of 0, the row is redrawn but the device is not called.
  if (ulMasterVolume == ulOld) return;
  try {
    SetMasterVolume(ulMasterVolume);
  } catch (CString& str) {
    ShowMessage(PanelMessage::Text, str.Text());
  }
}

// -1 leaves that volume as it is.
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
