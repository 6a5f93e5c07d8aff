// The waits of the ALSA back end: poll on the PCM's descriptors and the
// wake-up descriptor that Interrupt signals, naps on the wake-up descriptor
// alone, and the drain built from them.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "AlsaBackend.h"

namespace mmpm {

namespace {
// A wait with no progress this long (or four periods, when longer) means the
// device has stopped serving the stream: it counts as failed (and is
// opened again). A sound server that was stopped (SIGSTOP) serves its
// stream again within some 30 ms of going on (PulseAudio, PipeWire), and
// PulseAudio even delivers the capture of the time it was away: closing it
// sooner would only make a hole.
constexpr int kStallMs = 10000;
constexpr int kMaxPollFds = 16;
// Drain: the room unchanged this long, after the queued frames' playing
// time, means they have been played.
constexpr int kSettleMs = 300;

}  // namespace

void AlsaBackend::Interrupt() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

bool AlsaBackend::TakeInterrupt() {
  uint64_t n = 0;
  return wakeFd_ >= 0 && read(wakeFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && n > 0;
}

int AlsaBackend::PeriodMs() const {
  ULONG rate = format_.rate ? format_.rate : 44100;
  snd_pcm_uframes_t frames = periodFrames_ ? periodFrames_ : rate / 20;
  int ms = static_cast<int>(frames * 1000 / rate);
  return ms < 1 ? 1 : ms;
}

int AlsaBackend::StallMs() const { return PeriodMs() * 4 > kStallMs ? PeriodMs() * 4 : kStallMs; }

bool AlsaBackend::Nap(int ms) {
  struct pollfd pfd = {wakeFd_, POLLIN, 0};
  int rc = poll(&pfd, 1, ms);
  return !(rc > 0 && TakeInterrupt());
}

AlsaBackend::Wake AlsaBackend::WaitReady() {
  struct pollfd fds[kMaxPollFds + 1];
  int n = snd_pcm_poll_descriptors_count(pcm_);
  if (n < 0 || n > kMaxPollFds) n = 0;
  if (n > 0) n = snd_pcm_poll_descriptors(pcm_, fds, static_cast<unsigned>(n));
  if (n < 0) n = 0;
  fds[n] = pollfd{wakeFd_, POLLIN, 0};
  if (n == 0) {  // nothing to poll: try again after a period
    if (!Nap(PeriodMs())) return Wake::Interrupted;
    return Wake::Ready;
  }
  auto stall = std::chrono::steady_clock::now() + std::chrono::milliseconds(StallMs());
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stall - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      lastError_ = Describe("the device stopped responding", -EIO);
      return Wake::Failed;
    }
    int rc = poll(fds, static_cast<nfds_t>(n + 1), static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (fds[n].revents & POLLIN) {
      TakeInterrupt();
      return Wake::Interrupted;
    }
    if (rc > 0) {
      unsigned short revents = 0;
      if (snd_pcm_poll_descriptors_revents(pcm_, fds, static_cast<unsigned>(n), &revents) < 0) revents = POLLERR;
      // An error event lets the next transfer report the state (xrun,
      // suspended, disconnected); a ready event moves data.
      if (revents & (POLLIN | POLLOUT | POLLERR | POLLHUP | POLLNVAL)) return Wake::Ready;
    }
  }
}

void AlsaBackend::Drain() {
  if (!pcm_) return;
  // Waits on the wake-up descriptor until the device has played what it
  // holds (a short stream that never reached the start threshold is started
  // first); the final drain then has nothing left to wait for.
  if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_avail(pcm_) < static_cast<snd_pcm_sframes_t>(bufferFrames_))
    snd_pcm_start(pcm_);
  bool whole = true;
  int still = 0;
  snd_pcm_sframes_t lastAvail = -1;
  // A sound server's plug-in may never report its last frames played (on
  // PipeWire's PulseAudio service the room stops short of the whole
  // buffer): once the time that what was queued takes to play has passed
  // and the room no longer moves, it has been played.
  const auto begin = std::chrono::steady_clock::now();
  snd_pcm_sframes_t queued = static_cast<snd_pcm_sframes_t>(bufferFrames_) - snd_pcm_avail(pcm_);
  if (queued < 0) queued = 0;
  const auto playTime = std::chrono::milliseconds(queued * 1000 / (format_.rate ? format_.rate : 44100) + kSettleMs);
  while (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
    snd_pcm_sframes_t avail = snd_pcm_avail(pcm_);
    if (avail < 0 || avail >= static_cast<snd_pcm_sframes_t>(bufferFrames_)) break;
    if (!Nap(PeriodMs() / 2 + 1)) {
      whole = false;
      break;
    }
    still = avail == lastAvail ? still + PeriodMs() / 2 + 1 : 0;
    lastAvail = avail;
    if (still >= StallMs() || (still >= kSettleMs && std::chrono::steady_clock::now() - begin >= playTime)) {
      whole = false;  // played by now, or the device no longer plays: do not wait for it
      break;
    }
  }
  if (whole && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
    snd_pcm_nonblock(pcm_, 0);
    snd_pcm_drain(pcm_);
    snd_pcm_nonblock(pcm_, 1);
  } else {
    snd_pcm_drop(pcm_);
  }
  snd_pcm_prepare(pcm_);
}

}  // namespace mmpm
