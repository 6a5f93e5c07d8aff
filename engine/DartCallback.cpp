// The mixer's event routines and the round-robin re-queueing of buffers.
// They run on the mixer's thread, hold hmtxDart for their whole duration
// and do no allocation (hence CDartLock rather than CSem).
//
// The descriptor that a routine is given lives in pMixBuffers, which Close
// frees. Close holds hmtxDart, and the mixer's buffer release waits until
// the running routine has returned; so a routine that finds Close under way
// while it waits for the mutex returns at once, touching nothing more.
#include "Dart.h"
#include "DartCount.h"
#include "DartLock.h"
#include "Thread.h"
#include "Trap.h"

namespace {

// Only the callback thread stores these: a value that stays as it is (the
// usual case) costs a load, not a locked store per buffer.
template <class T>
void StoreIfChanged(std::atomic<T>& a, T v) {
  if (a.load(std::memory_order_relaxed) != v) a.store(v);
}

// The object in a descriptor's user word; TakeHeldStream rewrites it while
// the mixer runs.
CDart* OwnerOf(const MCI_MIX_BUFFER& Buffer) {
  return reinterpret_cast<CDart*>(__atomic_load_n(&Buffer.ulUserParm, __ATOMIC_ACQUIRE));
}

// The calling thread's ID, asked once per thread (a thread the layer does
// not know, ID 0, asks again).
TID CallbackThreadID() {
  static thread_local TID t_tid = 0;
  if (!t_tid) t_tid = YmGetThreadID();
  return t_tid;
}

}  // namespace

std::atomic<ULONG> CDart::cPlayDispatches{0};

// No guard: runs for every buffer, under the event routine's guard.
bool CDart::TakeStreamState(ULONG ulStatus, const MCI_MIX_BUFFER& Buffer, ULONG ulFlags) {
  if ((ulFlags & MIX_STREAM_ERROR) && ulStatus == ERROR_DEVICE_LOST) return true;
  StoreIfChanged(cXruns, Buffer.ulReserved1);
  StoreIfChanged(ulLostFrames, Buffer.ulReserved2);
  return false;
}

LONG CDart::MixRecordHandler(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  YM_GUARD("CDart::MixRecordHandler");
  CDart* pDart = pBuffer ? OwnerOf(*pBuffer) : nullptr;
  if (!pDart) return 0;
  CDartCount inside(pDart->cCallbacks);
  LONG lResult = 0;
  try {
    CDartLock lock(pDart->hmtxDart, pDart->cClosing);
    if (!lock.Held()) return 0;  // being closed
    StoreIfChanged(pDart->tidCallback, CallbackThreadID());
    // Closed while this event waited for the mutex: the descriptor is gone.
    if (!pDart->fStarted || !pDart->pMixBuffers) return 0;
    if (pDart->TakeStreamState(ulStatus, *pBuffer, ulFlags)) {
      pDart->DeviceLostBy(pBuffer->ulReserved2);
      return 0;
    }
    if (pBuffer->pBuffer)
      lResult = static_cast<LONG>(pDart->WriteHandler(pBuffer->pBuffer, pBuffer->ulBufferLength));
    pDart->RecordHandler();
  } catch (ULONG) {
    // The mutex could not be had (the object is being destroyed).
  }
  return lResult;
}

LONG CDart::MixPlayHandler(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  YM_GUARD("CDart::MixPlayHandler");
  CDartCount dispatching(cPlayDispatches);  // before the owner is read
  for (;;) {
    CDart* pDart = pBuffer ? OwnerOf(*pBuffer) : nullptr;
    if (!pDart) return 1;
    if (!pDart->PlayEvent(ulStatus, pBuffer, ulFlags)) return 1;
  }
}

bool CDart::PlayEvent(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  CDartCount inside(cCallbacks);
  try {
    CDartLock lock(hmtxDart, cClosing);
    if (!lock.Held()) return false;  // being closed
    if (OwnerOf(*pBuffer) != this) return true;  // the stream was taken meanwhile
    StoreIfChanged(tidCallback, CallbackThreadID());
    if (!fStarted || !pMixBuffers) return false;
    if (TakeStreamState(ulStatus, *pBuffer, ulFlags)) {
      DeviceLostBy(pBuffer->ulReserved2);
      return false;
    }
    PlayHandler(ulStatus, pBuffer, ulFlags);
  } catch (ULONG) {
  }
  return false;
}

// The descriptor handed back is the one at ulCurrentBuffer, not necessarily
// the one just completed. A buffer that came back short is queued again at
// its full size.
void CDart::RecordHandler() {
  YM_GUARD("CDart::RecordHandler");
  if (!fStarted || !pMixBuffers) return;  // the handler closed the device
  MCI_MIX_BUFFER& Next = pMixBuffers[ulCurrentBuffer];
  Next.ulBufferLength = BufferParms.ulBufferSize;
  MixSetupParms.pmixRead(MixSetupParms.ulMixHandle, &Next, 1);
  if (++ulCurrentBuffer >= ulBufferCount) ulCurrentBuffer = 0;
}

// PlayHandler and Refill run for every buffer under the event routine's
// guard, without guards of their own.
void CDart::PlayHandler(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  if (ulFlags == MIX_WRITE_COMPLETE) {
    if (pBuffer->ulFlags == MIX_BUFFER_EOS) {
      EndOfStream();  // the last buffer has been played
      return;
    }
    if (!Refill()) return;
  } else if (ulFlags == (MIX_WRITE_COMPLETE | MIX_STREAM_ERROR)) {
    if (ulStatus == ERROR_DEVICE_UNDERRUN && !Refill()) return;
  }
  if (++ulCurrentBuffer >= ulBufferCount) ulCurrentBuffer = 0;
}

// Held, the descriptors that come back wait from ulCurrentBuffer on (they
// come back in the order they were queued).
bool CDart::Refill() {
  if (fHeld) {
    ++cHeldBuffers;
    return false;
  }
  ULONG cb = ReadHandler(pMixBuffers[ulCurrentBuffer].pBuffer, BufferParms.ulBufferSize);
  if (!fStarted || !pMixBuffers) return true;  // the handler closed the device
  if (cb == 0 && fHoldAtEnd) {
    fHeld = 1;
    cHeldBuffers = 1;
    StreamHeld();
    return false;
  }
  MCI_MIX_BUFFER& Next = pMixBuffers[ulCurrentBuffer];
  Next.ulFlags = cb ? 0 : MIX_BUFFER_EOS;
  Next.ulBufferLength = cb;
  MixSetupParms.pmixWrite(MixSetupParms.ulMixHandle, &Next, 1);
  return true;
}
