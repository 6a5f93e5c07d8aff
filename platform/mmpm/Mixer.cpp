/*
 * Runs one playback or recording stream on a thread of its own and moves queued buffers between
 * the program and a Backend. Callers change the shared state under m_ and wake the thread; Run
 * takes queued entries, makes the transfer with io_ held instead of m_, and hands the result to
 * the event routine with m_ released. A generation number, raised by Stop and Shutdown, lets Run
 * recognise a result that belongs to a stream already given up. Allocate has to come before Queue,
 * and Free stops the stream before it gives up the memory.
 */
#include "Mixer.h"

#include <algorithm>

#include <pthread.h>

#include <cinttypes>
#include <cstdio>
#include <new>

#include "MciError.h"
#include "Trace.h"
#include "os2cp.h"

namespace mmpm {

namespace {
thread_local Mixer* t_mixer = nullptr;  // the mixer whose thread this is
constexpr ULONG kMaxBuffers = 1024;
constexpr ULONG kMaxBufferSize = 16u << 20;
constexpr uint64_t kMaxTotal = 256ull << 20;
// Limits two waits: that of Stop and Shutdown for a running event routine, and that of Pause for
// the device to be paused.
constexpr int kEventWaitMs = 200;
// Steps of 5 ms that a stop waits for a transfer already under way.
constexpr int kTransferWaitSteps = 100;
// Free waits longer: the caller frees the descriptors once it returns, and a
// well-behaved routine does not wait for the caller's locks then.
constexpr int kFreeWaitMs = 2000;
// Bytes left unused after the buffers and after the scratch buffer. A block
// that the device's library allocates next (ALSA's file plugin keeps its
// write buffer so) would otherwise start 16 bytes past a page offset of the
// buffers: a copy between addresses that close modulo 4096 runs several
// times slower on some processors (x86 "rep movsb" with 4K aliasing).
constexpr size_t kAliasGap = 2048;
}  // namespace

// The backend must not be null: the card is asked for here. It is asked through the member, since
// the parameter has been moved from by then.
Mixer::Mixer(const MixerSettings& settings, std::unique_ptr<Backend> backend)
    : settings_(settings), backend_(std::move(backend)), volume_(settings.ulVolume) {
  card_ = backend_->Card();
}

// Gives the mixer when called from within its event routine, which runs on the mixer thread, and
// null on a thread that runs no mixer.
Mixer* Mixer::OfThisThread() { return t_mixer; }

Mixer::~Mixer() {
  if (backend_) backend_->Close();
}

ULONG Mixer::Error(ULONG ulCode, const std::string& why) const {
  return Fail(ulCode, settings_.ulIndex, why);
}

// The thread gets a shared_ptr of its own on the heap, so the mixer outlives callers that drop
// theirs while the thread still runs. The object must already be owned by a shared_ptr, or
// shared_from_this fails.
ULONG Mixer::StartThread() {
  auto* self = new (std::nothrow) std::shared_ptr<Mixer>(shared_from_this());
  if (!self) return MCIERR_OUT_OF_MEMORY;
  // Held across the creation: Run takes m_ before it looks at any state, so the new thread cannot
  // go on until tid_ and threadStarted_ are set.
  std::lock_guard<std::mutex> lock(m_);
  APIRET rc = DosCreateThread(&tid_, ThreadMain, reinterpret_cast<ULONG_PTR>(self), CREATE_READY, 65536);
  if (rc != NO_ERROR) {
    delete self;
    return Error(MCIERR_OUT_OF_MEMORY, "cannot start the mixer thread (error " + std::to_string(rc) + ")");
  }
  threadStarted_ = true;
  return MCIERR_SUCCESS;
}

void Mixer::ThreadMain(ULONG_PTR arg) {
  // Takes over the reference made by StartThread and drops it when Run has returned; if it is the
  // last one, the mixer is destroyed on this thread.
  std::unique_ptr<std::shared_ptr<Mixer>> self(reinterpret_cast<std::shared_ptr<Mixer>*>(arg));
  // The stream must not end half-way through a transfer or an event routine.
  int old;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  (*self)->Run();
}

// Checks the request, sets the device up for it and fills the caller's descriptors with
// consecutive slices of one block. The new block is published in block_ only after Configure has
// succeeded, so a failure leaves the mixer without buffers and the call can be repeated.
ULONG Mixer::Allocate(ULONG ulCount, ULONG cb, PMCI_MIX_BUFFER pList) {
  if (!pList) return Error(MCIERR_MISSING_PARAMETER, "MCI_BUFFER: no buffer list (pBufList)");
  if (ulCount == 0 || ulCount > kMaxBuffers)
    return Error(MCIERR_OUTOFRANGE, "MCI_BUFFER: number of buffers " + std::to_string(ulCount) + " outside 1..1024");
  if (cb == 0 || cb > kMaxBufferSize)
    return Error(MCIERR_OUTOFRANGE, "MCI_BUFFER: buffer size " + std::to_string(cb) + " outside 1..16 MiB");
  // The two limits above still allow 1024 buffers of 16 MiB, which is 16 GiB, so the product is
  // formed in 64 bits.
  if (static_cast<uint64_t>(ulCount) * cb > kMaxTotal)
    return Error(MCIERR_OUT_OF_MEMORY, "MCI_BUFFER: more than 256 MiB of buffers asked for");
  {
    std::lock_guard<std::mutex> lock(m_);
    if (block_) return Error(MCIERR_SEQUENCE, "MCI_BUFFER: buffers are allocated already; free them first");
    if (closing_) return MCIERR_DEVICE_NOT_READY;
  }
  auto block = std::make_shared<Block>();
  // The trailing parentheses clear the memory, so a buffer queued without being filled holds zero
  // bytes.
  block->data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(ulCount) * cb + kAliasGap]());
  block->scratch.reset(new (std::nothrow) uint8_t[cb + kAliasGap]());
  if (!block->data || !block->scratch) return Error(MCIERR_OUT_OF_MEMORY, "MCI_BUFFER: no memory for the buffers");
  block->count = ulCount;
  block->size = cb;
  std::string why;
  bool ok;
  ULONG periodBytes, bufferBytes;
  {
    // The device is set up under io_ alone, so a slow Configure does not block callers that need
    // only m_.
    std::lock_guard<std::mutex> io(io_);
    ok = backend_->Configure(cb, ulCount, &why);
    periodBytes = backend_->PeriodBytes();
    bufferBytes = backend_->BufferBytes();
  }
  if (!ok) return Error(MCIERR_HARDWARE, why);
  for (ULONG i = 0; i < ulCount; ++i) {
    pList[i].ulStructLength = sizeof(MCI_MIX_BUFFER);
    pList[i].pBuffer = block->data.get() + static_cast<size_t>(i) * cb;
    pList[i].ulBufferLength = cb;
    pList[i].ulFlags = 0;
    pList[i].ulTime = 0;
  }
  std::lock_guard<std::mutex> lock(m_);
  // The time Run lets a recording go without a queued buffer before it discards input: all periods
  // but one, with the number of periods kept within 2..16. Four buffers of 4096 bytes at 176400
  // bytes per second give 3 * 4096 / 176400 s, about 69.7 ms.
  ULONG periods = ulCount < 2 ? 2 : (ulCount > 16 ? 16 : ulCount);
  uint64_t bps = settings_.format.BytesPerSecond();
  overrunWait_ = std::chrono::microseconds(static_cast<uint64_t>(cb) * (periods - 1) * 1000000ull / bps);
  // Twice as many entries as buffers, and at least 8: two buffers give 8 entries, five give 10.
  ring_.assign(ulCount * 2 < 8 ? 8 : ulCount * 2, Entry{});
  head_ = count_ = 0;
  block_ = std::move(block);
  TraceEvent(settings_.usDeviceID, "buffers count=%lu size=%lu", static_cast<unsigned long>(ulCount),
             static_cast<unsigned long>(cb));
  if (periodBytes > 0)
    TraceEvent(settings_.usDeviceID, "device period=%lu buffer=%lu", static_cast<unsigned long>(periodBytes),
               static_cast<unsigned long>(bufferBytes));
  return MCIERR_SUCCESS;
}

// Returns false when the event routine was still running after the wait, in which case it may
// still use its descriptor. The memory itself goes when the last reference to the block does, so a
// transfer that outlasted Stop keeps its block alive.
bool Mixer::Free(PMCI_MIX_BUFFER pList, ULONG ulCount) {
  Stop();
  const bool idle = WaitForEventRoutine(kFreeWaitMs);
  std::shared_ptr<Block> old;
  {
    std::lock_guard<std::mutex> lock(m_);
    old.swap(block_);
  }
  if (!old || !pList) return idle;
  uintptr_t base = reinterpret_cast<uintptr_t>(old->data.get());
  uintptr_t end = base + static_cast<uintptr_t>(old->count) * old->size;
  for (ULONG i = 0; i < ulCount && i < old->count; ++i) {
    uintptr_t p = reinterpret_cast<uintptr_t>(pList[i].pBuffer);
    // Clears just the pointers into the block being released; a descriptor that points elsewhere
    // is left alone.
    if (p >= base && p < end) pList[i].pBuffer = nullptr;
  }
  return idle;
}

// Adds the descriptors to the ring in list order and wakes the thread. The ring keeps the address
// of each descriptor, so the caller's array must stay in place until its buffers are reported or
// the stream is stopped.
ULONG Mixer::Queue(PMCI_MIX_BUFFER pList, ULONG ulCount, bool fWrite) {
  if (fWrite != settings_.play)
    return Error(MCIERR_INVALID_MODE, fWrite ? "the write routine was called on a recording mixer"
                                             : "the read routine was called on a playback mixer");
  if (ulCount == 0) return MCIERR_SUCCESS;
  if (!pList) return Error(MCIERR_MISSING_PARAMETER, "no buffer descriptors given to the mixer");
  std::lock_guard<std::mutex> lock(m_);
  if (closing_) return MCIERR_DEVICE_NOT_READY;
  // Refuses only the routine that was running when another thread called Stop. Buffers queued from
  // other threads are still taken, and Report lifts the refusal once the routine returns.
  if (staleCallback_ && t_mixer == this)
    return Error(MCIERR_SEQUENCE, "the stream was stopped while the event routine ran; its buffer is not queued");
  if (!block_) return Error(MCIERR_SEQUENCE, "no buffers are allocated (MCI_BUFFER)");
  if (count_ + ulCount > ring_.size())
    return Error(MCIERR_INVALID_BUFFER, "more buffers queued than were allocated");
  uintptr_t base = reinterpret_cast<uintptr_t>(block_->data.get());
  uintptr_t end = base + static_cast<uintptr_t>(block_->count) * block_->size;
  // The whole list is checked before anything is queued, so an error leaves the ring as it was.
  for (ULONG i = 0; i < ulCount; ++i) {
    uintptr_t p = reinterpret_cast<uintptr_t>(pList[i].pBuffer);
    if (p < base || p >= end)
      return Error(MCIERR_INVALID_BUFFER, "buffer " + std::to_string(i) + " is not one allocated with MCI_BUFFER");
    // The end of the buffer in which p lies; p need not be at its start. With buffers of 4096
    // bytes and p at offset 5000, the end is at (1 + 1) * 4096 = 8192, so at most 3192 bytes may
    // be transferred.
    uintptr_t slotEnd = base + ((p - base) / block_->size + 1) * block_->size;
    ULONG len = pList[i].ulBufferLength;
    if (!settings_.play && len == 0) len = static_cast<ULONG>(slotEnd - p);
    if (len > slotEnd - p)
      return Error(MCIERR_INVALID_BUFFER, "buffer " + std::to_string(i) + " length " + std::to_string(len) +
                                              " runs past its allocation");
  }
  for (ULONG i = 0; i < ulCount; ++i) {
    uint8_t* p = static_cast<uint8_t*>(pList[i].pBuffer);
    ULONG len = pList[i].ulBufferLength;
    // For recording, a length of 0 stands for the rest of the buffer, computed as in the check
    // above.
    if (!settings_.play && len == 0) {
      uintptr_t off = reinterpret_cast<uintptr_t>(p) - base;
      len = static_cast<ULONG>((off / block_->size + 1) * block_->size - off);
    }
    ring_[(head_ + count_) % ring_.size()] = Entry{&pList[i], p, len, pList[i].ulFlags};
    ++count_;
  }
  cv_.notify_one();
  return MCIERR_SUCCESS;
}

// Empties the queue, resets the stream and leaves the device's own data to the thread, which drops
// it because of dropPending_. It then waits for a transfer and for an event routine under way,
// both with a limit, so it can return while one of them still runs.
void Mixer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Makes Run throw away the result of a transfer under way instead of reporting its buffer.
    ++gen_;
    head_ = count_ = 0;
    // An event routine running now began before the stop: it must not start
    // the stream again by handing its buffer back.
    if (inCallback_ && t_mixer != this) staleCallback_ = true;
    bool active = streaming_ || paused_;
    streaming_ = paused_ = ended_ = false;
    TimelineReset();
    lostPending_ = lostReported_ = false;  // a new stream tries the device afresh
    dropPending_ = true;
    position_ = heardBytes_ = 0;
    if (active) TraceEvent(settings_.usDeviceID, "stop");
    cv_.notify_one();
  }
  // Comes after the state change, so that a transfer ended by it finds the new generation. It is
  // called without io_, which the transfer itself holds.
  backend_->Interrupt();
  // A transfer that began before the stop still reads its buffer: the
  // caller may refill the buffers only once it is over. Bounded, since an
  // attempt to open a lost device again is not interrupted.
  if (t_mixer != this) {
    // Skipped on the mixer thread: there the call comes from the event routine, and no transfer
    // runs at the same time. Elsewhere the limit is 100 steps of 5 ms, about half a second.
    std::unique_lock<std::mutex> lk(m_);
    for (int i = 0; i < kTransferWaitSteps; ++i) {
      if (transferCv_.wait_for(lk, std::chrono::milliseconds(5), [&] { return !transferring_; })) break;
      lk.unlock();
      backend_->Interrupt();  // the transfer may have begun after the first
      lk.lock();
    }
  }
  WaitForEventRoutine(kEventWaitMs);
}

// Returns true when no event routine is running, or when the caller is that routine and would be
// waiting for itself; false when the time ran out.
bool Mixer::WaitForEventRoutine(int ms) {
  // An event routine that began before a stop or close from another thread
  // may still use its descriptor; give it time to return, so that the
  // caller can free the descriptors safely afterwards. Bounded: the routine
  // may be waiting for a lock that the caller holds.
  if (t_mixer == this) return true;
  std::unique_lock<std::mutex> lk(m_);
  return idleCv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return !inCallback_; });
}

// Sets the wish and lets Run pause the device, then waits a short while for that to happen, so
// that the position has normally come to rest when the call returns.
void Mixer::Pause() {
  std::unique_lock<std::mutex> lk(m_);
  if (paused_) return;
  paused_ = true;
  TraceEvent(settings_.usDeviceID, "pause");
  cv_.notify_one();
  if (t_mixer == this) return;
  const unsigned gen = gen_;
  // The wait also ends when the pause may not come soon: the mixer was resumed, stopped or closed,
  // nothing is streaming, or the thread is busy in the event routine.
  idleCv_.wait_for(lk, std::chrono::milliseconds(kEventWaitMs), [&] {
    return backendPaused_ || !paused_ || inCallback_ || !streaming_ || closing_ || gen != gen_;
  });
}

void Mixer::NoteHeard(uint64_t written, ULONG delay, std::chrono::steady_clock::time_point at) {
  // The delay is limited to what was written, since the unsigned difference would wrap: 8192
  // written with a delay of 3000 gives 5192 heard, and 1000 written with a delay of 4000 gives 0.
  heardBytes_ = written - std::min<uint64_t>(delay, written);
  heardWhen_ = at;
}

// Estimates the position between two notes from the time gone by. With 8820 bytes noted 10 ms ago
// at 176400 bytes per second, 1764 are added; the 10584 bytes make 2646 frames of 4 bytes.
ULONG Mixer::HeardFrames() {
  std::lock_guard<std::mutex> lock(m_);
  uint64_t heard = heardBytes_;
  // Looks at backendPaused_ and not at paused_, because the device plays on until Run has acted on
  // the wish.
  if (streaming_ && !backendPaused_) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - heardWhen_);
    if (ns.count() > 0)
      heard += static_cast<uint64_t>(ns.count()) * settings_.format.BytesPerSecond() / 1000000000ull;
    // The device cannot have played more than it was given, however long ago the last note was.
    heard = std::min(heard, position_);
  }
  return static_cast<ULONG>(heard / settings_.format.FrameBytes());
}

// Returns without waiting: Run sees that paused_ and backendPaused_ differ and lets the device go
// on.
void Mixer::Resume() {
  std::lock_guard<std::mutex> lock(m_);
  if (!paused_) return;
  paused_ = false;
  TraceEvent(settings_.usDeviceID, "resume");
  cv_.notify_one();
}

// Ends the thread for good, as closing_ is not reset. A second call returns at once, even if the
// first is still waiting for the thread.
void Mixer::Shutdown() {
  bool wait;
  TID tid;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (closing_) return;
    closing_ = true;
    ++gen_;
    head_ = count_ = 0;
    // The event routine may close its own mixer; the thread must not wait for itself then and
    // leaves its loop once the routine has returned.
    wait = threadStarted_ && t_mixer != this;
    tid = tid_;
    cv_.notify_one();
  }
  backend_->Interrupt();
  if (!wait) return;
  WaitForEventRoutine(kEventWaitMs);
  {
    std::lock_guard<std::mutex> lock(m_);
    // Waiting without a limit here could deadlock if the routine needs a lock of the caller. The
    // thread's own reference keeps the mixer alive until it has finished.
    if (inCallback_) return;  // still inside: the thread ends by itself afterwards
  }
  DosWaitThread(&tid, DCWW_WAIT);
}

// Called with m_ held and returns with it held, but releases it around the event routine so that
// the routine can call Queue, Stop and the like. Anything read from the mixer before the call may
// have changed afterwards.
void Mixer::Report(std::unique_lock<std::mutex>& lk, PMCI_MIX_BUFFER d, ULONG status, ULONG flags, ULONG reason) {
  d->ulReserved1 = xruns_;
  d->ulReserved2 = status == ERROR_DEVICE_LOST ? reason : static_cast<ULONG>(settings_.play ? gapFrames_ : lostFrames_);
  inCallback_ = true;
  idleCv_.notify_all();  // a Pause waiting for the device does not wait for the routine
  lk.unlock();
  settings_.pfnEvent(status, d, flags);
  lk.lock();
  inCallback_ = false;
  staleCallback_ = false;
  idleCv_.notify_all();
}

// Runs without m_, so a blocking write does not hold up the callers. At full volume the write goes
// straight from the program's buffers and may cover more than the first entry of the batch.
Mixer::Outcome Mixer::PlayOne(Batch& b, Block& block) {
  const Entry& e = b.e[0];
  const uint8_t* src = e.data;
  ULONG volume = volume_.load(std::memory_order_relaxed);
  if (volume < 100) {
    // The scratch buffer holds one buffer, which is enough: Queue lets no entry run past the end
    // of its own.
    b.ready = 1;  // scaled one buffer at a time, through the scratch buffer
    scaler_.Apply(settings_.format.kind, volume, e.data, block.scratch.get(), e.len);
    src = block.scratch.get();
  }
  std::lock_guard<std::mutex> io(io_);
  const ULONG len = Fit(b);
  IoResult r = backend_->Write(src, len);
  std::chrono::steady_clock::time_point heard;
  // The measurement serves the trace alone, so it is skipped when tracing is off.
  if (r != IoResult::Interrupted && r != IoResult::Failed && TraceOn() && backend_->HeardAt(&heard)) {
    double at = std::chrono::duration<double>(heard.time_since_epoch()).count();
    TraceEvent(settings_.usDeviceID, "heard at=%.6f len=%lu", at, static_cast<unsigned long>(len));
  }
  Outcome o{r, len, 0};
  if (r == IoResult::Ok || r == IoResult::Xrun) {
    // Delay and time are taken together, right after the write, because the heard position is
    // reckoned from the pair.
    o.delay = backend_->Delay();
    o.at = std::chrono::steady_clock::now();
  }
  // Done before the result goes back to Run, so the end of the stream is reported only after the
  // drain. An interrupted write skips it, as that stream has been given up.
  if ((b.e[b.n - 1].flags & MIX_BUFFER_EOS) && r != IoResult::Interrupted) backend_->Drain();
  return o;
}

// Reads into the first entry's buffer and applies the gain in place, to the bytes received only.
Mixer::Outcome Mixer::RecordOne(Batch& b, Block&) {
  ULONG got = 0, lost = 0;
  IoResult r;
  bool caughtUp;
  {
    std::lock_guard<std::mutex> io(io_);
    const ULONG len = Fit(b);
    r = backend_->Read(b.e[0].data, len, &got, &lost);
    // Asked under the same lock as the read, so that the answer belongs to it.
    caughtUp = backend_->CaughtUp();
  }
  ULONG gain = volume_.load(std::memory_order_relaxed);
  if (gain < 100) scaler_.Apply(settings_.format.kind, gain, b.e[0].data, b.e[0].data, got);
  return Outcome{r, got, lost, caughtUp};
}

// Reads one buffer's worth into the scratch buffer and counts it as lost, so that the recording
// goes on in step with the device while the program supplies no buffers. m_ is held on entry and
// on return, but not during the read.
void Mixer::DiscardInput(std::unique_lock<std::mutex>& lk) {
  std::shared_ptr<Block> block = block_;
  if (!block) {
    cv_.wait(lk);
    return;
  }
  unsigned gen = gen_;
  lk.unlock();
  ULONG got = 0, lost = 0;
  IoResult r;
  bool caughtUp;
  {
    std::lock_guard<std::mutex> io(io_);
    r = backend_->Read(block->scratch.get(), block->size, &got, &lost);
    caughtUp = backend_->CaughtUp();
  }
  lk.lock();
  // A stop during the read has reset the stream; its frames must not be counted in the next one.
  if (gen != gen_ || r == IoResult::Interrupted) return;
  // Frames read and thrown away plus those the device lost itself: 4096 bytes of 4-byte frames and
  // 100 lost make 1124.
  uint64_t frames = got / settings_.format.FrameBytes() + lost;
  if (frames > 0) {
    CountXrun(frames);
    TraceEvent(settings_.usDeviceID, "overrun frames=%" PRIu64, frames);
  }
  if (r != IoResult::Failed) TimelineAdd(frames, caughtUp);
  if (r == IoResult::Failed && !Reopen(lk, gen, std::chrono::steady_clock::now())) {
    // Until that buffer comes, this flag also makes Run wait without a time limit instead of
    // reading from the lost device again.
    if (gen == gen_ && !closing_) lostPending_ = true;  // told with the next queued buffer
    return;
  }
  if (r == IoResult::Ended) {
    ended_ = true;
    TraceEvent(settings_.usDeviceID, "end");
  }
}

// Brings the counters, the position and the stream state up to date before it calls Report, which
// releases m_: the event routine must find them settled.
void Mixer::Complete(std::unique_lock<std::mutex>& lk, const Entry& e, const Outcome& o) {
  USHORT id = settings_.usDeviceID;
  ULONG status = 0;
  ULONG flags;
  ULONG len;
  if (settings_.play) {
    flags = MIX_WRITE_COMPLETE;
    len = e.len;
    if (o.result == IoResult::Xrun) {
      ++xruns_;
      TraceEvent(id, "underrun");
      // A shortage at the last buffer is counted and traced but not reported as an error.
      if (!(e.flags & MIX_BUFFER_EOS)) {
        status = ERROR_DEVICE_UNDERRUN;
        flags |= MIX_STREAM_ERROR;
      }
    }
  } else {
    if (o.result == IoResult::Xrun && o.lost > 0) {
      CountXrun(o.lost);
      TraceEvent(id, "overrun frames=%lu", static_cast<unsigned long>(o.lost));
    }
    if (o.result == IoResult::Ended) {
      ended_ = true;
      TraceEvent(id, "end");
      // When data came with the end, the shortened buffer is still handed back; Run then rests on
      // ended_ until Stop clears it.
      if (o.got == 0) return;  // nothing to hand back; the stream is over
    }
    flags = MIX_READ_COMPLETE;
    len = o.got;
    e.d->ulBufferLength = o.got;
  }
  position_ += len;
  // The stream time at the end of this buffer, not at its start: 17640 bytes at 176400 bytes per
  // second give 100 ms.
  e.d->ulTime = static_cast<ULONG>(position_ * 1000 / settings_.format.BytesPerSecond());
  if (settings_.play && (e.flags & MIX_BUFFER_EOS)) {
    head_ = count_ = 0;  // buffers queued after the end are not played
    // Cleared before the report, so a buffer queued by the event routine starts a new stream at
    // position 0.
    streaming_ = false;
    TraceEvent(id, "end");
  }
  TraceEvent(id, "done len=%lu flags=0x%lx status=%lu", static_cast<unsigned long>(len),
             static_cast<unsigned long>(flags), static_cast<unsigned long>(status));
  Report(lk, e.d, status, flags);
}

// The thread's loop. Each pass deals with the most pressing state first: a drop, then a change of
// pause, then waiting, then a transfer. After a step that released m_ it starts over, because the
// state may have changed meanwhile.
void Mixer::Run() {
  t_mixer = this;
  std::unique_lock<std::mutex> lk(m_);
  while (!closing_) {
    // Comes before the queue is looked at, so that what is left of a stopped stream is gone from
    // the device before buffers of the next one reach it.
    if (dropPending_) {
      dropPending_ = false;
      backendPaused_ = false;
      lk.unlock();
      {
        std::lock_guard<std::mutex> io(io_);
        backend_->Drop();
      }
      lk.lock();
      continue;
    }
    if (paused_ != backendPaused_) {
      bool want = paused_;
      backendPaused_ = want;
      TimelineReset();
      lk.unlock();
      ULONG delay;
      {
        std::lock_guard<std::mutex> io(io_);
        backend_->Pause(want);
        delay = backend_->Delay();
      }
      lk.lock();
      if (settings_.play) {
        // Paused, what the device holds back stays unheard; resumed, the
        // device plays on from there now.
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        if (want) {
          NoteHeard(position_, delay, now);
          TraceEvent(settings_.usDeviceID, "device paused");
        } else {
          heardWhen_ = now;
        }
      }
      idleCv_.notify_all();
      continue;
    }
    if (paused_ || ended_) {
      cv_.wait(lk);
      continue;
    }
    if (count_ == 0) {
      // Playback has nothing to do without buffers, nor has a recording that has not begun. A
      // running recording on a paced device waits only overrunWait_, since input keeps arriving.
      if (settings_.play || !streaming_ || !backend_->Paced() || lostPending_) {
        cv_.wait(lk);
      } else if (!cv_.wait_for(lk, overrunWait_,
                               [&] { return count_ > 0 || closing_ || paused_ || dropPending_; })) {
        DiscardInput(lk);  // no buffer came in time: the device overruns
      }
      continue;
    }
    Entry e = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    // A reference of its own keeps the memory valid during the transfer even if Free takes block_
    // away meanwhile.
    std::shared_ptr<Block> block = block_;
    if (!block) continue;
    // A stream begins with its first buffer, not with a call of its own, so the position and
    // timeline are reset here.
    if (!streaming_) {
      streaming_ = true;
      position_ = heardBytes_ = 0;
      continuesSeen_ = DosQueryContinueCount();
      TimelineReset();
      TraceEvent(settings_.usDeviceID, "start");
    }
    // Taken in the same locked stretch as the entry; a different value later means that the entry
    // was given up by Stop or Shutdown.
    unsigned gen = gen_;
    if (lostPending_) {
      lostPending_ = false;
      Lost(lk, &e);
      continue;
    }
    Batch batch;
    batch.e[0] = e;
    Followers(batch);
    Outcome o;
    // A device that opens again but fails at once is tried within the same
    // window, counted from its first failure.
    bool failedBefore = false;
    std::chrono::steady_clock::time_point since;
    // Counted before the transfer: a stop while it waits for the device
    // belongs to the transfers after it.
    const ULONG continuesBefore = DosQueryContinueCount();
    for (;;) {
      // Set before m_ is released, so that a Stop coming in between waits for this transfer.
      transferring_ = true;
      lk.unlock();
      o = settings_.play ? PlayOne(batch, *block) : RecordOne(batch, *block);
      lk.lock();
      transferring_ = false;
      transferCv_.notify_all();
      if (o.result != IoResult::Failed || gen != gen_ || closing_) break;
      if (!failedBefore) since = std::chrono::steady_clock::now();
      failedBefore = true;
      // On success the same batch is transferred again; on failure the result stays Failed and the
      // loss is reported below.
      if (!Reopen(lk, gen, since)) break;
      if (gen != gen_ || closing_) break;
    }
    // The buffers of a stopped stream are dropped without a report; Stop has already emptied the
    // queue.
    if (gen != gen_ || closing_ || o.result == IoResult::Interrupted) continue;
    if (o.result == IoResult::Failed) {
      Lost(lk, &e);
      continue;
    }
    Take(batch);
    if (!failedBefore) continuesSeen_ = continuesBefore;
    CompleteBatch(lk, batch, o, gen);
  }
  // Copied while m_ is held, so that closing the device and printing below need no lock on the
  // state.
  uint64_t lost = lostFrames_;
  uint64_t gap = gapFrames_;
  ULONG overruns = overruns_;
  ULONG reopens = reopens_;
  const uint64_t stopGap = stopGapFrames_;
  const ULONG stopReopens = stopReopens_;
  lk.unlock();
  {
    std::lock_guard<std::mutex> io(io_);
    backend_->Drop();
    backend_->Close();
  }
  if (!settings_.play && lost > 0) {
    double seconds = static_cast<double>(lost) / settings_.format.rate;
    std::fprintf(stderr, "sonilo: audio input lost on \"%s\": %" PRIu64 " frames (%.3f s) in %lu overrun%s\n",
                 settings_.name.c_str(), lost, seconds, static_cast<unsigned long>(overruns),
                 overruns == 1 ? "" : "s");
    std::fflush(stderr);
  }
  if (settings_.play && stopReopens > 0) {
    double seconds = static_cast<double>(stopGap) / settings_.format.rate;
    std::fprintf(stderr, "sonilo: audio output lost on \"%s\": %" PRIu64 " frames (%.3f s) while the program was stopped (%lu time%s)\n",
                 settings_.name.c_str(), stopGap, seconds, static_cast<unsigned long>(stopReopens),
                 stopReopens == 1 ? "" : "s");
    std::fflush(stderr);
  }
  // The losses while the program was stopped are contained in the totals and were printed above,
  // so they are taken off: 3 reopenings, 1 of them after a stop of the program, leave 2 here.
  if (settings_.play && reopens > stopReopens) {
    const uint64_t awayGap = gap - stopGap;
    const ULONG awayReopens = reopens - stopReopens;
    double seconds = static_cast<double>(awayGap) / settings_.format.rate;
    std::fprintf(stderr, "sonilo: audio output lost on \"%s\": %" PRIu64 " frames (%.3f s) while the device was away (%lu time%s)\n",
                 settings_.name.c_str(), awayGap, seconds, static_cast<unsigned long>(awayReopens),
                 awayReopens == 1 ? "" : "s");
    std::fflush(stderr);
  }
  t_mixer = nullptr;
}

}  // namespace mmpm
