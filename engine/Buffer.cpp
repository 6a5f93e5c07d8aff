// CBuffer: the ring buffer of the record path.
#include "Buffer.h"

#include <cstring>

#include "RingCopy.h"
#include "Trap.h"

namespace {

ULONG Min3(ULONG a, ULONG b, ULONG c) {
  YM_GUARD("Min3");
  const ULONG ab = a < b ? a : b;
  return ab < c ? ab : c;
}

// Free space at which the reader wakes a writer that waits for room: a
// quarter of the ring, at most BUFFER_WAKE_SPACE, at least one byte.
ULONG WakeSpace(ULONG cbSize) {
  YM_GUARD("WakeSpace");
  const ULONG cb = cbSize / 4 < BUFFER_WAKE_SPACE ? cbSize / 4 : BUFFER_WAKE_SPACE;
  return cb ? cb : 1;
}

}  // namespace

CBuffer::CBuffer()
    : pbBuffer(nullptr),
      fReady(0),
      ulHighWater(0),
      ulFill(0),
      ulSize(0),
      fWriterWaits(0),
      fReaderWaits(0),
      hevSpace(0),
      hevData(0),
      ulWritePos(0),
      ulReadPos(0),
      ulResets(0),
      fFileWrite(0),
      ulBatch(0),
      fFlushed(0),
      fWakeReader(0),
      ulReaderWant(1) {
  YM_GUARD("CBuffer::CBuffer");
}

CBuffer::~CBuffer() {
  YM_GUARD("CBuffer::~CBuffer");
  if (hevSpace) DosCloseEventSem(hevSpace);
  if (hevData) DosCloseEventSem(hevData);
  FreeBlock(pbBuffer);
}

PBYTE CBuffer::AllocBlock(ULONG cb) {
  YM_GUARD("CBuffer::AllocBlock");
  PVOID pv = nullptr;
  if (!cb || DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return nullptr;
  return static_cast<PBYTE>(pv);
}

void CBuffer::FreeBlock(PBYTE pb) {
  YM_GUARD("CBuffer::FreeBlock");
  if (pb) DosFreeMem(pb);
}

void CBuffer::Init() {
  YM_GUARD("CBuffer::Init");
  // A second Init starts over without leaking what the first one made.
  fReady = 0;
  if (hevSpace) DosCloseEventSem(hevSpace);
  if (hevData) DosCloseEventSem(hevData);
  FreeBlock(pbBuffer);
  pbBuffer = nullptr;
  ulHighWater = 0;
  ulFill = 0;
  ulSize = 0;
  fWriterWaits = 0;
  fReaderWaits = 0;
  hevSpace = 0;
  hevData = 0;
  ulWritePos = 0;
  ulReadPos = 0;
  ulResets = 0;
  fFileWrite = 0;
  ulBatch = 0;
  fFlushed = 0;
  fWakeReader = 0;
  ulReaderWant = 1;
  DosCreateEventSem(nullptr, &hevSpace, 0, TRUE);
  DosCreateEventSem(nullptr, &hevData, 0, TRUE);
  fReady = 1;
}

bool CBuffer::Lock(ULONG ulTimeout) {
  YM_GUARD("CBuffer::Lock");
  return fReady && lock.Request(ulTimeout);
}

void CBuffer::SetSize(ULONG cbRequested) {
  YM_GUARD("CBuffer::SetSize");
  const bool fLocked = Lock(SEM_INDEFINITE_WAIT);
  ULONG cb = cbRequested;
  PBYTE pbNew = nullptr;
  while (cb && !(pbNew = AllocBlock(cb))) cb /= 10;
  const ULONG cbFill = ulFill;
  if (pbNew && (cb < cbFill || fFileWrite)) {  // the stored bytes would not fit
    FreeBlock(pbNew);
    pbNew = nullptr;
  }
  if (pbNew) {
    // The stored bytes move to the start of the new block, in order.
    const ULONG cbSize = ulSize;
    if (cbFill) {
      const ULONG cbFirst = cbFill < cbSize - ulReadPos ? cbFill : cbSize - ulReadPos;
      std::memcpy(pbNew, pbBuffer + ulReadPos, cbFirst);
      std::memcpy(pbNew + cbFirst, pbBuffer, cbFill - cbFirst);
    }
    FreeBlock(pbBuffer);
    pbBuffer = pbNew;
    ulSize = cb;
    ulReadPos = 0;
    ulWritePos = cbFill < cb ? cbFill : 0;
  }
  if (fLocked) lock.Release();
}

bool CBuffer::WaitAndRelease(std::atomic<ULONG>& fWaits, HEV hev, PULONG pulTimeout) {
  YM_GUARD("CBuffer::WaitAndRelease");
  fWaits = 1;
  ULONG ulPosts = 0;
  DosResetEventSem(hev, &ulPosts);  // a post after this cannot be lost
  lock.Release();
  const ULONG ulSlice = *pulTimeout < BUFFER_WAIT_SLICE ? *pulTimeout : BUFFER_WAIT_SLICE;
  const APIRET rc = DosWaitEventSem(hev, ulSlice);
  fWaits = 0;
  if (rc == ERROR_TIMEOUT) {
    if (*pulTimeout != SEM_INDEFINITE_WAIT) *pulTimeout -= ulSlice;
  } else if (rc != NO_ERROR) {
    return false;  // a broken event would make every wait return at once
  }
  return *pulTimeout != 0;
}

ULONG CBuffer::Write(const void* pSource, ULONG cb, ULONG ulTimeout) {
  YM_GUARD("CBuffer::Write");
  const BYTE* pb = static_cast<const BYTE*>(pSource);
  for (;;) {
    if (!Lock(ulTimeout)) return 0;
    const ULONG cbSize = ulSize.load(std::memory_order_relaxed);
    const ULONG cbFill = ulFill.load(std::memory_order_relaxed);
    if (cbFill >= cbSize) {
      if (!WaitAndRelease(fWriterWaits, hevSpace, &ulTimeout)) return 0;
      continue;
    }
    const ULONG cbPiece = Min3(cb, cbSize - cbFill, cbSize - ulWritePos);
    CopyToRing(pbBuffer + ulWritePos, pb, cbPiece);
    ulWritePos += cbPiece;
    ulFill.store(cbFill + cbPiece, std::memory_order_relaxed);
    if (cbFill + cbPiece > ulHighWater) ulHighWater = cbFill + cbPiece;
    if (ulWritePos >= cbSize) ulWritePos = 0;
    if (fReaderWaits.load(std::memory_order_relaxed) && cbFill + cbPiece >= ulReaderWant)
      DosPostEventSem(hevData);
    lock.Release();
    cb -= cbPiece;
    if (!cb || !ulTimeout) return cbPiece;
    pb += cbPiece;
  }
}

// At most the ring's size less the free space that wakes a waiting writer:
// a writer that waits on a full ring is woken before the reader has taken so
// much that the rest is below the batch (else each would wait for the other).
ULONG CBuffer::WantFill(ULONG cb) const {
  YM_GUARD("CBuffer::WantFill");
  const ULONG cbSize = ulSize.load(std::memory_order_relaxed);
  const ULONG cbWant = Min3(ulBatch, cb, cbSize - WakeSpace(cbSize));
  return cbWant ? cbWant : 1;
}

void CBuffer::SetBatch(ULONG cb) {
  YM_GUARD("CBuffer::SetBatch");
  if (!Lock(SEM_INDEFINITE_WAIT)) return;
  ulBatch = cb;
  lock.Release();
}

void CBuffer::Flush() {
  YM_GUARD("CBuffer::Flush");
  if (!Lock(SEM_INDEFINITE_WAIT)) return;
  ulBatch = 0;
  fFlushed = 1;
  ulReaderWant = 1;
  // Also on an empty ring: the waiting Read returns instead of sleeping out
  // its time-out.
  if (fReaderWaits.load(std::memory_order_relaxed)) DosPostEventSem(hevData);
  lock.Release();
}

void CBuffer::WakeReader() {
  YM_GUARD("CBuffer::WakeReader");
  if (!Lock(SEM_INDEFINITE_WAIT)) return;
  fWakeReader = 1;
  if (fReaderWaits.load(std::memory_order_relaxed)) DosPostEventSem(hevData);
  lock.Release();
}

APIRET CBuffer::Read(CByteSink& sink, ULONG cb, ULONG ulTimeout) {
  YM_GUARD("CBuffer::Read");
  APIRET rcResult = NO_ERROR;
  bool fLate = false;  // the wait for a batch timed out: what there is goes now
  bool fTook = false;  // a piece has been written
  bool fWoken = false;  // WakeReader: return after the piece that is there
  for (;;) {
    if (!Lock(ulTimeout)) return 0;
    const ULONG cbFill = ulFill.load(std::memory_order_relaxed);
    const ULONG cbWant = fLate ? 1 : WantFill(cb);
    if (cbFill < cbWant) {
      // The input has ended: no waiting for more once something was written
      // or when nothing is left.
      if (fFlushed && (fTook || cbFill == 0)) {
        lock.Release();
        return rcResult;
      }
      if (fWakeReader) {  // WakeReader: what there is goes now
        fWakeReader = 0;
        if (fTook || cbFill == 0) {
          lock.Release();
          return rcResult;
        }
        fLate = true;
        fWoken = true;
        lock.Release();
        continue;
      }
      ulReaderWant = cbWant;
      if (!WaitAndRelease(fReaderWaits, hevData, &ulTimeout)) {
        if (fLate || ulFill.load(std::memory_order_relaxed) == 0) return rcResult;
        fLate = true;
      }
      continue;
    }
    const ULONG cbSize = ulSize.load(std::memory_order_relaxed);
    const ULONG cbPiece = Min3(cb, cbFill, cbSize - ulReadPos);
    const PBYTE pbPiece = pbBuffer + ulReadPos;
    const ULONG ulResetsBefore = ulResets;
    // The sink's write runs without the lock, so that the recording callback
    // never waits for the disk: the producer stores only into the free part
    // of the ring, and the piece stays counted in ulFill until it is written.
    fFileWrite = 1;
    lock.Release();
    ULONG cbWritten = 0;
    rcResult = sink.Write(pbPiece, cbPiece, &cbWritten);
    const bool fLocked = Lock(SEM_INDEFINITE_WAIT);
    fFileWrite = 0;
    // What the sink took is out of the ring, also when the write then
    // failed: taking those bytes again would write them twice. A Reset
    // meanwhile has dropped them already.
    ULONG cbTaken = cbWritten < cbPiece ? cbWritten : cbPiece;
    if (ulResets == ulResetsBefore) {
      const ULONG cbLeft = ulFill.load(std::memory_order_relaxed) - cbTaken;
      ulReadPos += cbTaken;
      ulFill.store(cbLeft, std::memory_order_relaxed);
      if (ulReadPos >= cbSize) ulReadPos = 0;
      if (fWriterWaits.load(std::memory_order_relaxed) &&
          (!cbLeft || cbSize - cbLeft >= WakeSpace(cbSize)))
        DosPostEventSem(hevSpace);
      if (!cbLeft) EmptyLocked();
    } else {
      cbTaken = cb;  // the data is gone: stop here
    }
    if (fLocked) lock.Release();
    cb = cbTaken < cb ? cb - cbTaken : 0;
    fTook = true;
    // A sink that takes nothing without an error would make no progress.
    if (!cb || !ulTimeout || fWoken || rcResult != NO_ERROR || !cbTaken) return rcResult;
  }
}

void CBuffer::Reset() {
  YM_GUARD("CBuffer::Reset");
  if (!Lock(SEM_INDEFINITE_WAIT)) return;
  EmptyLocked();
  lock.Release();
}

void CBuffer::EmptyLocked() {
  YM_GUARD("CBuffer::EmptyLocked");
  ulFill = 0;
  ulReadPos = 0;
  ulWritePos = 0;
  ++ulResets;
  if (fWriterWaits.load(std::memory_order_relaxed)) DosPostEventSem(hevSpace);
  // Not while a piece is being written from the block (a Reset from another
  // thread than the reader's): the reader renews it when it next runs empty.
  if (ulHighWater > BUFFER_RELEASE_THRESHOLD && !fFileWrite) {
    // The old block goes only once its successor is had; if none is to be
    // had the ring keeps its block and tries again when it next runs empty.
    PBYTE pbNew = AllocBlock(ulSize);
    if (pbNew) {
      FreeBlock(pbBuffer);
      pbBuffer = pbNew;
      ulHighWater = 0;
    }
  }
}
