// CBuffer: the thread-safe byte ring between the recording callback and the
// disk. One producer stores recorded buffers with Write; one consumer takes
// the bytes out with Read, which writes them straight into a byte sink (the
// WAV file being recorded) and moves the read position only by what the
// sink took. The sink's write runs without the ring's lock (the piece stays
// counted in ulFill until it is taken out), so a stalled disk or reader of
// standard output does not hold up the recording callback while the ring
// has room.
//
// Once the ring has held more than 1 MiB and then runs empty, its block is
// replaced by a fresh one of the same size, so that the pages touched by a
// burst are given back; the old block goes only once the new one is had.
//
// Waits for space or data run in slices of at most 5000 ms; a time-out of
// SEM_INDEFINITE_WAIT never gives up. ulFill and ulSize may be read without
// the lock (fill display, draining). A writer waiting on a full ring is
// woken once a quarter of the ring or 1 MiB (the smaller) is free again, or
// the ring is empty, not after every piece the reader takes: otherwise a
// fast producer and the reader take turns at every piece, each turn a sleep
// and a wake-up. In the same way a reader given a batch size (SetBatch)
// waits until that much is stored (or its time-out has passed, or Flush was
// called) and then takes it in one piece, instead of being woken for every
// buffer the producer stores.
#pragma once

#include <atomic>

#include "ByteSink.h"
#include "RingLock.h"
#include "os2cp.h"

enum : ULONG {
  BUFFER_WAIT_SLICE = 5000,             // ms
  BUFFER_RELEASE_THRESHOLD = 0x100000,  // 1 MiB: a larger high water renews the block
  BUFFER_WAKE_SPACE = 0x100000,         // 1 MiB: free space that wakes a waiting writer
};

class CBuffer {
 public:
  // Every field 0: no block, no semaphores (Init creates them).
  CBuffer();
  // Closes the semaphores and frees the block.
  ~CBuffer();
  CBuffer(const CBuffer&) = delete;
  CBuffer& operator=(const CBuffer&) = delete;

  // Sets every field to 0 and creates the two events (posted); until then
  // every call but SetSize fails.
  void Init();
  // Obtains a block of cbRequested bytes, or of a tenth, a hundredth ... of
  // it when the system refuses, and keeps what the ring holds. Nothing
  // changes when no block can be had (or none that holds the stored bytes),
  // nor while a Read is writing from the block.
  void SetSize(ULONG cbRequested);
  // Stores cb bytes, waiting for space as needed within ulTimeout ms.
  // Returns the size of the last piece copied (0 after a failed wait).
  ULONG Write(const void* pSource, ULONG cb, ULONG ulTimeout);
  // Takes up to cb bytes out into sink, waiting for data within ulTimeout
  // ms. Returns the sink's last result (0 when nothing was tried). Bytes
  // that the sink did not take stay in the ring.
  APIRET Read(CByteSink& sink, ULONG cb, ULONG ulTimeout);
  // From now on a Read waits until cb bytes (at most what it asked for and
  // the ring's capacity) are stored before it writes; one whose time-out
  // passes first writes what there is. 0 or 1: every stored byte counts.
  void SetBatch(ULONG cb);
  // The end of the input: Reads no longer wait for a batch, a waiting one
  // takes what there is at once, and a Read that has written something
  // returns when the ring is empty instead of waiting for the rest.
  void Flush();
  // The next (or the waiting) Read stops waiting for its batch once: it
  // writes what there is, or returns at once when the ring is empty.
  void WakeReader();
  // Empties the ring and renews the block after a high water above 1 MiB.
  // Called by the reader; from another thread while a Read is writing, it
  // drops the stored bytes and leaves the renewal to that Read.
  void Reset();
  // The ring's capacity in bytes; 0 when it got no block at all.
  ULONG Capacity() const { return ulSize.load(std::memory_order_relaxed); }

  PBYTE pbBuffer;
  ULONG fReady;  // Init has run
  ULONG ulHighWater;
  std::atomic<ULONG> ulFill;
  std::atomic<ULONG> ulSize;
  std::atomic<ULONG> fWriterWaits;
  std::atomic<ULONG> fReaderWaits;
  HEV hevSpace;
  HEV hevData;
  ULONG ulWritePos;
  ULONG ulReadPos;
  ULONG ulResets;    // counts Reset calls, so a Read can tell its bytes were dropped
  ULONG fFileWrite;  // 1 while a Read writes a piece from the block without the lock
  ULONG ulBatch;     // SetBatch; 0 after Flush
  ULONG fFlushed;    // Flush was called (until the next Init)
  ULONG fWakeReader;  // WakeReader was called; the Read that sees it clears it
  ULONG ulReaderWant;  // the fill that wakes the waiting reader (under the lock)

 private:
  // Takes the ring's lock (false: not had, or no Init).
  bool Lock(ULONG ulTimeout);
  // Reset with the lock held.
  void EmptyLocked();
  // Releases the lock and waits on hev for a slice of *pulTimeout; false
  // when the caller is to give up. The lock is not held on return.
  bool WaitAndRelease(std::atomic<ULONG>& fWaits, HEV hev, PULONG pulTimeout);
  // The fill a Read of cb bytes waits for (at least 1).
  ULONG WantFill(ULONG cb) const;
  // A committed read/write block, or null.
  static PBYTE AllocBlock(ULONG cb);
  static void FreeBlock(PBYTE pb);

  CRingLock lock;
};
