// CSndSource: the decoded block cache, read by the reader (the mixer's
// filling thread) and filled by both decoders.
#include <chrono>
#include <cstring>

#include "SndSource.h"
#include "Trap.h"

ULONG CSndSource::Read(_qword qwPos, PBYTE pb, ULONG cb) {
  YM_GUARD("CSndSource::Read");
  const ULONGLONG ullStart = qwPos.Ull();
  ULONGLONG ullPos = ullStart;
  const ULONGLONG ullEnd = qwDataSize.Ull();
  std::unique_lock<std::mutex> lock(mtxCache);
  // Forward fills read on from where the last one ended (less a few frames
  // read again); backward fills read below the last read.
  if (ullStart != ullLastRead) fBackward = ullStart < ullLastRead;
  ullLastRead = ullStart;
  ULONG cbDone = 0;
  while (cbDone < cb && ullPos < ullEnd) {
    const ULONG cbCopied = CopyBlock(lock, ullPos / cbBlock, static_cast<ULONG>(ullPos % cbBlock),
                                     pb + cbDone, cb - cbDone);
    if (cbCopied == 0) break;  // the file decodes short
    cbDone += cbCopied;
    ullPos += cbCopied;
  }
  // The block where the next read starts, and the one after it in the play
  // direction.
  if (fBackward)
    WishLocked(ullStart > cb ? (ullStart - cb) / cbBlock : 0);
  else
    WishLocked(ullPos / cbBlock);
  return cbDone;
}

void CSndSource::Expect(_qword qwPos) {
  YM_GUARD("CSndSource::Expect");
  std::lock_guard<std::mutex> lock(mtxCache);
  // At the end: the last block, which backward playing starts with.
  ULONGLONG ullPos = qwPos.Ull();
  if (ullPos >= qwDataSize.Ull() && ullPos) ullPos = qwDataSize.Ull() - 1;
  WishLocked(ullPos / cbBlock);
}

ULONG CSndSource::CopyBlock(std::unique_lock<std::mutex>& lock, ULONGLONG ullBlock, ULONG ibIn,
                            PBYTE pb, ULONG cb) {
  YM_GUARD("CSndSource::CopyBlock");
  SLOT* pSlot = FindLocked(ullBlock);
  if (pSlot && pSlot->state == SlotState::Decoding && ullAverageNs) {
    // The decode-ahead is at it: its end, for at most as long as decoding
    // the block here would take.
    const auto tLimit = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ullAverageNs);
    cvPublish.wait_until(lock, tLimit, [&] {
      pSlot = FindLocked(ullBlock);
      return !pSlot || pSlot->state == SlotState::Ready;
    });
  }
  if (!pSlot || pSlot->state != SlotState::Ready) {
    SLOT& slot = ClaimLocked(ullBlock);
    lock.unlock();
    ULONGLONG ullNs = 0;
    const ULONG cbDecoded = Decode(reader, ullBlock, slot, &ullNs);
    lock.lock();
    if (cbDecoded) ++cDecodedByReader;
    PublishLocked(slot, cbDecoded, ullNs);
    pSlot = FindLocked(ullBlock);
    if (!pSlot || pSlot->state != SlotState::Ready) return 0;
  }
  pSlot->ullUsed = ++ullUseCounter;
  if (ibIn >= pSlot->cb) return 0;
  ULONG cbTake = pSlot->cb - ibIn;
  if (cbTake > cb) cbTake = cb;
  std::memcpy(pb, pSlot->bytes.data() + ibIn, cbTake);
  return cbTake;
}

CSndSource::SLOT* CSndSource::FindLocked(ULONGLONG ullBlock) {
  YM_GUARD("CSndSource::FindLocked");
  // A ready slot first: a block may be decoded twice at a time.
  SLOT* pDecoding = nullptr;
  for (SLOT& s : aSlots) {
    if (s.ullBlock != ullBlock) continue;
    if (s.state == SlotState::Ready) return &s;
    if (s.state == SlotState::Decoding) pDecoding = &s;
  }
  return pDecoding;
}

CSndSource::SLOT& CSndSource::ClaimLocked(ULONGLONG ullBlock) {
  YM_GUARD("CSndSource::ClaimLocked");
  // At most two slots are being decoded (one per decoder): there is always
  // one to take.
  SLOT* pTaken = nullptr;
  for (SLOT& s : aSlots) {
    if (s.state == SlotState::Decoding) continue;
    if (s.state == SlotState::Empty) {
      pTaken = &s;
      break;
    }
    if (!pTaken || s.ullUsed < pTaken->ullUsed) pTaken = &s;
  }
  pTaken->state = SlotState::Decoding;
  pTaken->ullBlock = ullBlock;
  pTaken->cb = 0;
  return *pTaken;
}

void CSndSource::PublishLocked(SLOT& slot, ULONG cb, ULONGLONG ullNs) {
  YM_GUARD("CSndSource::PublishLocked");
  slot.state = SlotState::Empty;
  if (cb) {
    ++cDecoded;
    ullAverageNs = ullAverageNs ? (3 * ullAverageNs + ullNs) / 4 : ullNs;
    const SLOT* pHeld = FindLocked(slot.ullBlock);
    if (!pHeld || pHeld->state != SlotState::Ready) {
      slot.state = SlotState::Ready;
      slot.cb = cb;
      slot.ullUsed = ++ullUseCounter;
    }
  }
  if (slot.state == SlotState::Empty) slot.ullBlock = ~0ull;
  cvPublish.notify_all();
}

ULONG CSndSource::BlocksDecoded() const {
  std::lock_guard<std::mutex> lock(mtxCache);
  return cDecoded;
}

ULONG CSndSource::BlocksDecodedByReader() const {
  std::lock_guard<std::mutex> lock(mtxCache);
  return cDecodedByReader;
}
