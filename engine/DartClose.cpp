// CDart::Close: stops the stream and releases the buffers and the device.
// Every command is sent directly with its result ignored, so that closing
// never throws; only the first of several calls does work.
#include "Dart.h"
#include "DartCount.h"
#include "Malloc.h"
#include "Thread.h"
#include "Trap.h"

namespace {

// Closed from the mixer's thread (the end of the stream, in its event
// routine), the device's thread still finishes after the close returns: it
// takes the device down and reports its losses. A later Close from another
// thread (the run's end) waits for that, so that the process does not end
// first; bounded, since the thread ID might have been given out again.
const ULONG MIXER_END_WAIT_MS = 2000;

}  // namespace

void CDart::Close() {
  YM_GUARD("CDart::Close");
  CDartCount closing(cClosing);  // a callback waiting for the mutex returns
  // A callback that does not return within the time-out does not keep the
  // device open: Close goes on without the mutex.
  bool fLocked = DosRequestMutexSem(hmtxDart, YM_DART_CLOSE_TIMEOUT) == NO_ERROR;
  const TID tidSelf = YmGetThreadID();
  if (!usDeviceID && tidClosedBy && tidClosedBy != tidSelf) {
    const TID tidMixer = tidClosedBy;
    tidClosedBy = 0;
    if (fLocked) DosReleaseMutexSem(hmtxDart);
    DosWaitThreadTimed(tidMixer, MIXER_END_WAIT_MS);
    return;
  }
  MCI_GENERIC_PARMS GenericParms = {};
  bool fKeepDescriptors = false;
  fHeld = 0;
  cHeldBuffers = 0;
  if (fStarted) {
    fStarted = 0;
    SendDirect(usDeviceID, MCI_STOP, MCI_WAIT, &GenericParms);
    if (!fLocked) fLocked = DosRequestMutexSem(hmtxDart, YM_DART_CLOSE_TIMEOUT) == NO_ERROR;
    // The release waits (bounded) for an event routine of another thread to
    // return; one that still runs, or a release that failed, may still read
    // its descriptor, so the descriptors are left allocated then.
    fKeepDescriptors = (SendDirect(usDeviceID, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &BufferParms) & 0xFFFF) != 0;
  }
  if (usDeviceID) {
    SendDirect(usDeviceID, MCI_CLOSE, MCI_WAIT, &GenericParms);
    usDeviceID = 0;
    if (tidCallback == tidSelf) tidClosedBy = tidSelf;
  }
  if (fKeepDescriptors)
    pMixBuffers = nullptr;
  else
    YmFree(&pMixBuffers);
  if (fLocked) DosReleaseMutexSem(hmtxDart);
}
