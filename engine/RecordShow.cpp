// What the run has the panel show off the audio thread: each call stores
// its numbers or short text in the snapshot and tells the view which part
// changed, which draws it at once on the calling thread.
#include <cstring>

#include "Record.h"
#include "Trap.h"

// Copies the run's values into the snapshot under mtxSnapshot, then has the view draw the part
// that changed. The inner block releases the lock before Changed is called: TakeSnapshot locks the
// same non-recursive mutex, so a view that takes its copy while drawing would otherwise deadlock.
// A null text or name is stored as an empty string.
void CRecord::ShowMessage(PanelMessage what, PCSZ pszText) {
  YM_GUARD("CRecord::ShowMessage");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.message = what;
    snapshot.strMessage = pszText ? pszText : "";
    // The four numbers go in with every message, whatever its kind, in the same lock hold, so a
    // copy never pairs one message with the numbers of another.
    for (ULONG k = 0; k < 4; ++k) snapshot.aulDiv[k] = aulDiv[k];
  }
  pView->Changed(*this, PanelPart::Message);
}

void CRecord::ShowFileLine(PanelFile what, PCSZ pszName, ULONG ulFile, ULONG cFiles) {
  YM_GUARD("CRecord::ShowFileLine");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.fileLine = what;
    snapshot.strFileName = pszName ? pszName : "";
    snapshot.ulFile = ulFile;
    snapshot.cFiles = cFiles;
  }
  pView->Changed(*this, PanelPart::FileLine);
}

void CRecord::ShowWaitUntil(PCSZ pszLabel, ULONG ulHours, ULONG ulMinutes, double dSeconds) {
  YM_GUARD("CRecord::ShowWaitUntil");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.waitLine = PanelWait::Until;
    snapshot.strWaitLabel = pszLabel ? pszLabel : "";
    snapshot.ulWaitHours = ulHours;
    snapshot.ulWaitMinutes = ulMinutes;
    snapshot.dWaitSeconds = dSeconds;
  }
  pView->Changed(*this, PanelPart::WaitLine);
}

void CRecord::ShowWaitLeft(double dSeconds) {
  YM_GUARD("CRecord::ShowWaitLeft");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    // waitLine selects which wait fields count: the label and clock time of an earlier
    // ShowWaitUntil stay stored beside the seconds left.
    snapshot.waitLine = PanelWait::Still;
    snapshot.dWaitLeft = dSeconds;
  }
  pView->Changed(*this, PanelPart::WaitLine);
}

void CRecord::ClearWait() {
  YM_GUARD("CRecord::ClearWait");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.waitLine = PanelWait::None;
  }
  pView->Changed(*this, PanelPart::WaitLine);
}

void CRecord::ShowDriveSpace(_qword qwFree, ULONG ulSecondsLeft) {
  YM_GUARD("CRecord::ShowDriveSpace");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.qwFree = qwFree;
    snapshot.ulSecondsLeft = ulSecondsLeft;
  }
  pView->Changed(*this, PanelPart::DriveSpace);
}

void CRecord::ShowVolumeRow(PanelPart part, ULONG ulValue) {
  YM_GUARD("CRecord::ShowVolumeRow");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    // Only the field that belongs to part is stored; another part leaves all three as they are but
    // still reaches the view.
    if (part == PanelPart::Volume) snapshot.ulVolume = ulValue;
    if (part == PanelPart::MasterVolume) snapshot.ulMasterVolume = ulValue;
    if (part == PanelPart::Pause) snapshot.fPaused = ulValue;
  }
  pView->Changed(*this, part);
}

void CRecord::ShowSpeed() {
  YM_GUARD("CRecord::ShowSpeed");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.dSpeed = dSpeed;
    // HighReady takes precedence over fReal: with both set the mode is 2, with fReal alone 1, with
    // neither 0.
    snapshot.ulSpeedMode = HighReady() ? 2 : fReal ? 1 : 0;
    snapshot.fBackward = fBackward;
  }
  pView->Changed(*this, PanelPart::Speed);
}

void CRecord::ShowDraining(ULONG fOn) {
  YM_GUARD("CRecord::ShowDraining");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.fDraining = fOn;
  }
  pView->Changed(*this, PanelPart::Draining);
}

// Stores nothing and takes no lock; Run uses it to have the meter cleared after the end.
void CRecord::Show(PanelPart part) {
  YM_GUARD("CRecord::Show");
  pView->Changed(*this, part);
}
