// CDart::DropQueued and CDart::Requeue: a seek is heard at once. What the
// mixer and the device hold is dropped, and the buffers are filled anew
// from the new position.
#include "Dart.h"
#include "Sem.h"
#include "Trap.h"

void CDart::DropQueued() {
  YM_GUARD("CDart::DropQueued");
  if (!fStarted || !fPlay || !usDeviceID) return;
  MCI_GENERIC_PARMS GenericParms = {};
  SendDirect(usDeviceID, MCI_STOP, MCI_WAIT, &GenericParms);
  CSem lock(hmtxDart, -1);
  fHeld = 0;  // every descriptor is back: Requeue fills them all
  cHeldBuffers = 0;
}

void CDart::Requeue(ULONG fPaused) {
  YM_GUARD("CDart::Requeue");
  if (!fStarted || !fPlay || !usDeviceID) return;
  // The stop ended a pause too; a paused stream is refilled but stays quiet.
  MCI_GENERIC_PARMS GenericParms = {};
  if (fPaused) SendDirect(usDeviceID, MCI_PAUSE, MCI_WAIT, &GenericParms);
  Start();
}
