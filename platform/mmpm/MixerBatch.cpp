// Transfers of several buffers: queued buffers that follow one another in
// the block go to the back-end in one call when the device takes (or
// gives) all of them at once without waiting. A device that is ahead thus
// gets fewer, larger transfers, while one that runs in real time still gets
// a buffer as soon as it has room for it. Every buffer completes on its own,
// in order.
#include <algorithm>

#include "Mixer.h"
#include "Trace.h"

namespace mmpm {

void Mixer::Followers(Batch& b) const {
  b.ready = b.n = 1;
  if (!backend_->Batches()) return;
  const ULONG fb = settings_.format.FrameBytes();
  for (size_t i = 0; i < count_ && b.ready < kMaxBatch; ++i) {
    const Entry& prev = b.e[b.ready - 1];
    if ((settings_.play && (prev.flags & MIX_BUFFER_EOS)) || prev.len == 0 || prev.len % fb != 0) break;
    const Entry& next = ring_[(head_ + i) % ring_.size()];
    if (next.data != prev.data + prev.len || next.len == 0) break;
    b.e[b.ready++] = next;
  }
}

ULONG Mixer::Fit(Batch& b) {
  ULONG total = b.e[0].len;
  b.n = 1;
  if (b.ready < 2) return total;
  const ULONG room = backend_->Room();
  while (b.n < b.ready && static_cast<uint64_t>(total) + b.e[b.n].len <= room) total += b.e[b.n++].len;
  if (b.n > 1 && TraceOn())
    TraceEvent(settings_.usDeviceID, "transfer buffers=%lu len=%lu", static_cast<unsigned long>(b.n),
               static_cast<unsigned long>(total));
  return total;
}

void Mixer::Take(const Batch& b) {
  const size_t more = std::min(b.n - 1, count_);
  head_ = (head_ + more) % ring_.size();
  count_ -= more;
}

void Mixer::CompleteBatch(std::unique_lock<std::mutex>& lk, const Batch& b, const Outcome& o, unsigned gen) {
  const bool ended = o.result == IoResult::Ended;
  ULONG left = o.got;  // capture: the bytes read, buffer by buffer
  if (!settings_.play) TimelineAdd(o.got / settings_.format.FrameBytes() + o.lost, o.caughtUp);
  if (settings_.play) NoteHeard(position_ + o.got, o.delay, o.at);  // before the routines run
  for (size_t i = 0; i < b.n; ++i) {
    if (gen != gen_ || closing_) return;
    const Entry& e = b.e[i];
    // An xrun came before the transfer's data: it belongs to its first buffer.
    Outcome part{i == 0 && !ended ? o.result : IoResult::Ok, e.len, i == 0 ? o.lost : 0};
    if (!settings_.play) {
      part.got = std::min(left, e.len);
      left -= part.got;
      if (ended && (part.got < e.len || i + 1 == b.n)) {
        part.result = IoResult::Ended;  // the source ended in this buffer: the last one
        Complete(lk, e, part);
        return;
      }
    }
    Complete(lk, e, part);
  }
}

}  // namespace mmpm
