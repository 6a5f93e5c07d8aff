// CSndSource: the decode-ahead thread, which decodes the blocks that the
// reader asks for next into the cache with a decoder of its own.
#include <sndfile.h>

#include <cstring>
#include <exception>

#include "SndSource.h"
#include "Thread.h"
#include "Trap.h"

namespace {

const ULONG AHEAD_THREAD_STACK = 0x10000;

}  // namespace

void CSndSource::StartAhead() {
  YM_GUARD("CSndSource::StartAhead");
  {
    std::lock_guard<std::mutex> lock(mtxCache);
    fAheadGone = false;
  }
  // No ID variable for the library to clear: the object may be gone by the
  // time the thread's last cleanups run.
  tidAhead = YmCreateThread(nullptr, AheadThread, AHEAD_THREAD_STACK, this);
  if (tidAhead == 0) {
    std::lock_guard<std::mutex> lock(mtxCache);
    fAheadGone = true;
  }
}

void CSndSource::StopAhead() {
  YM_GUARD("CSndSource::StopAhead");
  std::unique_lock<std::mutex> lock(mtxCache);
  fStop = true;
  cvAhead.notify_all();
  // It finishes at most the block it is decoding (no wait of a layer call:
  // a killed owner must not leave the thread on a freed object).
  cvPublish.wait(lock, [this] { return fAheadGone; });
}

bool CSndSource::DecodesAhead() {
  std::lock_guard<std::mutex> lock(mtxCache);
  return !fAheadGone;
}

bool CSndSource::WaitAheadIdle(ULONG ulTimeoutMs) {
  YM_GUARD("CSndSource::WaitAheadIdle");
  std::unique_lock<std::mutex> lock(mtxCache);
  return cvPublish.wait_for(lock, std::chrono::milliseconds(ulTimeoutMs), [this] {
    return fAheadGone || (!fAheadBusy && NextWishLocked(false) == ~0ull);
  });
}

void CSndSource::AheadThread(CSndSource* pSource) {
  YM_GUARD("CSndSource::AheadThread");
  // Only the threads that move audio run at real-time priority.
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  try {
    pSource->RunAhead();
  } catch (const std::exception&) {
    // Out of memory for a block: the reader decodes from here on.
  }
  if (pSource->ahead.psf) sf_close(pSource->ahead.psf);
  pSource->ahead.psf = nullptr;
  std::lock_guard<std::mutex> lock(pSource->mtxCache);
  pSource->fAheadBusy = false;
  pSource->fAheadGone = true;
  pSource->cvPublish.notify_all();
}

void CSndSource::RunAhead() {
  YM_GUARD("CSndSource::RunAhead");
  // Its own handle of the file: decoding here never waits for the reader's
  // decoder, nor the reader for this one.
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  ahead.psf = sf_open(strName.c_str(), SFM_READ, &info);
  if (!ahead.psf || info.channels != usChannels || info.frames < 0 ||
      static_cast<ULONGLONG>(info.frames) != ullFrames)
    return;
  ahead.ullNextFrame = 0;
  ahead.scratch.resize(cbScratch);

  std::unique_lock<std::mutex> lock(mtxCache);
  for (;;) {
    ULONGLONG ullBlock = ~0ull;
    cvAhead.wait(lock, [&] { return fStop || (ullBlock = NextWishLocked(true)) != ~0ull; });
    if (fStop) return;
    SLOT& slot = ClaimLocked(ullBlock);
    fAheadBusy = true;
    lock.unlock();
    ULONGLONG ullNs = 0;
    ULONG cb = 0;
    try {
      cb = Decode(ahead, ullBlock, slot, &ullNs);
    } catch (...) {
      lock.lock();
      PublishLocked(slot, 0, 0);
      throw;
    }
    lock.lock();
    fAheadBusy = false;
    if (cb == 0) ullAheadFailed = ullBlock;
    PublishLocked(slot, cb, ullNs);
  }
}

ULONGLONG CSndSource::NextWishLocked(bool fTake) {
  YM_GUARD("CSndSource::NextWishLocked");
  for (ULONGLONG& ullWish : aullWishes) {
    if (ullWish == ~0ull) continue;
    if (ullWish == ullAheadFailed || FindLocked(ullWish)) {
      ullWish = ~0ull;
      continue;
    }
    const ULONGLONG ullBlock = ullWish;
    if (fTake) ullWish = ~0ull;
    return ullBlock;
  }
  return ~0ull;
}

void CSndSource::WishLocked(ULONGLONG ullFirst) {
  YM_GUARD("CSndSource::WishLocked");
  const ULONGLONG ullBlocks = BlockCount();
  aullWishes[0] = ullFirst < ullBlocks ? ullFirst : ~0ull;
  aullWishes[1] = ~0ull;
  if (fBackward && ullFirst > 0 && ullFirst <= ullBlocks)
    aullWishes[1] = ullFirst - 1;
  else if (!fBackward && ullFirst + 1 < ullBlocks)
    aullWishes[1] = ullFirst + 1;
  // A wake-up only for work: once per block, not per buffer.
  if (!fAheadGone && NextWishLocked(false) != ~0ull) cvAhead.notify_one();
}
