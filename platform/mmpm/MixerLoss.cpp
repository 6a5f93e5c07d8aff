// The mixer and a device that goes away: opened again within the back-end's
// window (the time away counted as lost frames), or the stream ends with one
// ERROR_DEVICE_LOST event.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "MciError.h"
#include "Mixer.h"
#include "Trace.h"
#include "os2cp.h"

namespace mmpm {

namespace {
constexpr int kReopenStepMs = 250;  // between two attempts
}  // namespace

void Mixer::CountXrun(uint64_t frames) {
  lostFrames_ += frames;
  ++overruns_;
  ++xruns_;
}

void Mixer::TimelineReset() {
  timelineOn_ = false;
  timelineFrames_ = 0;
  timelineGrain_ = 0;
  refundable_ = 0;
}

void Mixer::TimelineAdd(uint64_t frames, bool caughtUp) {
  if (settings_.play || !backend_->Paced()) return;
  timelineFrames_ += frames;
  const auto now = std::chrono::steady_clock::now();
  if (!timelineOn_ || (!caughtUp && refundable_ == 0)) {
    if (caughtUp) {
      timelineOn_ = true;
      timelineAt_ = now;
      timelineFrames_ = 0;
    }
    return;
  }
  const double seconds = std::chrono::duration<double>(now - timelineAt_).count();
  const int64_t wall = static_cast<int64_t>(seconds * settings_.format.rate);
  const int64_t deficit = wall - static_cast<int64_t>(timelineFrames_);
  // A device delivers in bursts (a sound server: a fragment of several
  // buffers): an interval may be short by up to a burst without a loss.
  const int64_t buffer = block_ ? block_->size / settings_.format.FrameBytes() : 0;
  const int64_t slack = 2 * std::max<int64_t>(buffer, static_cast<int64_t>(timelineGrain_));
  if (caughtUp && deficit > slack) {
    CountXrun(static_cast<uint64_t>(deficit));
    refundable_ = static_cast<uint64_t>(deficit);
    TraceEvent(settings_.usDeviceID, "gap frames=%" PRId64, deficit);
  } else if (deficit < 0 && refundable_ > 0) {
    // A server that was away sends what it kept in a burst (which a
    // transfer may find level for a moment): frames that come after the
    // interval that counted them as lost were not lost.
    const uint64_t back = std::min(refundable_, static_cast<uint64_t>(-deficit));
    refundable_ -= back;
    lostFrames_ -= std::min(lostFrames_, back);
    TraceEvent(settings_.usDeviceID, "gap refund frames=%" PRIu64, back);
  } else if (!caughtUp) {
    return;  // within a burst: the interval goes on
  } else {
    refundable_ = 0;
    if (deficit >= -slack) timelineGrain_ = std::max(timelineGrain_, timelineFrames_);
  }
  timelineAt_ = now;
  timelineFrames_ = 0;
}

bool Mixer::Reopen(std::unique_lock<std::mutex>& lk, unsigned gen, std::chrono::steady_clock::time_point since) {
  const std::string cause = backend_->LastError();
  std::string why = cause;
  std::shared_ptr<Block> block = block_;
  if (!block) return false;
  TraceEvent(settings_.usDeviceID, "lost");
  // On a terminal the panel counts the gap on its message row instead.
  if (!isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "sonilo: audio device \"%s\" lost: %s; opening it again\n", settings_.name.c_str(),
                 why.c_str());
    std::fflush(stderr);
  }
  auto begin = std::chrono::steady_clock::now();
  int reopenMs = backend_->ReopenMs();
  auto deadline = since + std::chrono::milliseconds(reopenMs);
  // The first attempt comes at once, unless the device failed again right
  // after it was opened again.
  bool pause = begin - since >= std::chrono::milliseconds(1);
  for (;;) {
    if (pause) {
      auto next = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(kReopenStepMs));
      if (cv_.wait_until(lk, next, [&] { return closing_ || gen != gen_; })) return false;
    }
    pause = true;
    if (std::chrono::steady_clock::now() >= deadline) {
      char within[64];
      std::snprintf(within, sizeof within, ") and could not be opened again within %.1f s: ", reopenMs / 1000.0);
      lostWhy_ = "audio device \"" + settings_.name + "\" lost (" + cause + within + why;
      return false;
    }
    lk.unlock();
    bool ok;
    {
      std::lock_guard<std::mutex> io(io_);
      backend_->Close();
      std::string whyNot;
      ok = backend_->Open(settings_.format, settings_.play, &whyNot) &&
           backend_->Configure(block->size, block->count, &whyNot);
      if (!ok && !whyNot.empty()) why = whyNot;
    }
    lk.lock();
    if (ok) break;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  uint64_t frames = static_cast<uint64_t>(seconds * settings_.format.rate);
  gapFrames_ += frames;
  ++reopens_;
  // The program was stopped since the last buffer went through: the stop
  // made the gap, not the device.
  const ULONG continues = DosQueryContinueCount();
  if (continues != continuesSeen_) {
    stopGapFrames_ += frames;
    ++stopReopens_;
    continuesSeen_ = continues;
  }
  if (settings_.play) {
    ++xruns_;
  } else if (backend_->Paced()) {
    // the capture timeline counts the gap (frames and overrun) once data flows again
  } else {
    CountXrun(frames);
  }
  backendPaused_ = false;
  TraceEvent(settings_.usDeviceID, "reopened frames=%" PRIu64, frames);
  return true;
}

void Mixer::Lost(std::unique_lock<std::mutex>& lk, const Entry* e) {
  streaming_ = false;
  ended_ = true;
  head_ = count_ = 0;
  TraceEvent(settings_.usDeviceID, "end lost");
  if (lostReported_ || !e) return;
  lostReported_ = true;
  ULONG flags = MIX_STREAM_ERROR | (settings_.play ? MIX_WRITE_COMPLETE : MIX_READ_COMPLETE);
  if (!settings_.play) e->d->ulBufferLength = 0;
  // The reason travels as an error code whose text says it.
  ULONG reason = Error(MCIERR_HARDWARE, lostWhy_.empty() ? "the audio device was lost" : lostWhy_);
  Report(lk, e->d, ERROR_DEVICE_LOST, flags, reason);
}

}  // namespace mmpm
