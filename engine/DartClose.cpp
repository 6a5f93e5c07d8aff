// CDart::Close: stops the stream and releases the buffers and the device.
// Every command is sent directly with its result ignored, so that closing
// never throws; only the first of several calls does work.
#include "Dart.h"
#include "Malloc.h"
#include "Trap.h"

void CDart::Close() {
  YM_GUARD("CDart::Close");
  // A callback that does not return within the time-out does not keep the
  // device open: Close goes on without the mutex.
  bool fLocked = DosRequestMutexSem(hmtxDart, YM_DART_CLOSE_TIMEOUT) == NO_ERROR;
  MCI_GENERIC_PARMS GenericParms = {};
  if (fStarted) {
    fStarted = 0;
    SendDirect(usDeviceID, MCI_STOP, MCI_WAIT, &GenericParms);
    if (!fLocked) fLocked = DosRequestMutexSem(hmtxDart, YM_DART_CLOSE_TIMEOUT) == NO_ERROR;
    SendDirect(usDeviceID, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &BufferParms);
  }
  if (usDeviceID) {
    SendDirect(usDeviceID, MCI_CLOSE, MCI_WAIT, &GenericParms);
    usDeviceID = 0;
  }
  YmFree(&pMixBuffers);
  if (fLocked) DosReleaseMutexSem(hmtxDart);
}
