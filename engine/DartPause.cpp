// CDart::Pause, CDart::Resume and what has sounded. A pause requested on the mixer's callback
// thread runs on a thread of its own: the command waits for the mixer, and
// the mutex is held by the callback.
#include "Dart.h"
#include "Sem.h"
#include "Thread.h"
#include "Trap.h"

void CDart::Pause() {
  YM_GUARD("CDart::Pause");
  if (tidCallback && YmGetThreadID() == tidCallback) {
    ++cPauseThreads;
    if (!YmCreateThread(nullptr, PauseThread, YM_DART_PAUSE_STACK, this)) --cPauseThreads;
    return;
  }
  CSem lock(hmtxDart, -1);
  MCI_GENERIC_PARMS GenericParms = {};
  SendDirect(usDeviceID, MCI_PAUSE, MCI_WAIT, &GenericParms);
}

void CDart::PauseThread(CDart* pDart) {
  YM_GUARD("CDart::PauseThread");
  try {
    pDart->Pause();
  } catch (ULONG) {
    // The mutex could not be had: the device is being torn down.
  }
  --pDart->cPauseThreads;  // the last use of the object
}

void CDart::Resume() {
  YM_GUARD("CDart::Resume");
  MCI_GENERIC_PARMS GenericParms = {};
  SendDirect(usDeviceID, MCI_RESUME, MCI_WAIT, &GenericParms);
}

ULONG CDart::HeardFrames() const {
  YM_GUARD("CDart::HeardFrames");
  if (!usDeviceID || !fPlay) return 0;
  MCI_STATUS_PARMS StatusParms = {};
  StatusParms.ulItem = MCI_STATUS_POSITION;
  if (SendDirect(usDeviceID, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &StatusParms) & 0xFFFF) return 0;
  return StatusParms.ulReturn;
}
