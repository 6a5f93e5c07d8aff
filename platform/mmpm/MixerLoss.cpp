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
