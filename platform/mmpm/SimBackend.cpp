/*
 * Stands in for a sound device: played data goes to a file or nowhere, and captured data is a
 * generated pattern or a file's contents. Without real time, transfers run as fast as the caller
 * makes them; with it, Write and Read sleep against a clock so that buffers fill and drain at the
 * format's rate, and late callers get an Xrun. Both share origin_, which Drain waits for, Pause
 * shifts and a new stream sets afresh. Open and Configure must come before the first transfer, and
 * a simulated loss lasts until Open succeeds in bringing the device back.
 */
#include "SimBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "G711.h"

namespace mmpm {

// Counts transfers only while failAfter is not negative. With failAfter 3, the counts 0, 1 and 2
// pass and the fourth transfer fails; from then on lost_ answers at once, without counting.
bool SimBackend::Faulted() {
  if (lost_) return true;
  if (options_.failAfter < 0 || transfers_++ < options_.failAfter) return false;
  lost_ = true;
  lostAt_ = Clock::now();
  lastError_ = "simulated device: the device was lost after " + std::to_string(options_.failAfter) + " buffers";
  return true;
}

bool SimBackend::Open(const AudioFormat& format, bool fPlay, std::string* pWhy) {
  if (lost_) {
    // A negative recoverMs means the device never comes back; otherwise attempts fail until that
    // many milliseconds after the loss.
    bool back = options_.recoverMs >= 0 && Clock::now() >= lostAt_ + std::chrono::milliseconds(options_.recoverMs);
    if (!back) {
      *pWhy = "simulated device: the device is not there";
      return false;
    }
    lost_ = false;
    if (options_.failAgain)
      transfers_ = options_.failAfter;  // the next transfer fails again
    else
      options_.failAfter = -1;  // lost once only
  }
  format_ = format;
  play_ = fPlay;
  started_ = false;
  const std::string& name = fPlay ? options_.playFile : options_.captureFile;
  bool wantFile = fPlay ? !name.empty() : options_.capture == CaptureSource::File;
  if (wantFile) {
    // Opened again after a loss: the play file is appended to, the capture
    // file goes on where it was.
    int trunc = openedOnce_ ? O_APPEND : O_TRUNC;
    fd_ = fPlay ? open(name.c_str(), O_WRONLY | O_CREAT | trunc | O_CLOEXEC, 0644)
                : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && !fPlay && captureOffset_ > 0) lseek(fd_, captureOffset_, SEEK_SET);
    if (fd_ < 0) {
      *pWhy = std::string("simulated device: cannot open ") + (fPlay ? "play" : "capture") +
              " file \"" + name + "\": " + std::strerror(errno);
      return false;
    }
  }
  openedOnce_ = true;
  return true;
}

bool SimBackend::Configure(ULONG ulPeriodBytes, ULONG ulPeriods, std::string*) {
  periodBytes_ = ulPeriodBytes;
  // At least two periods, since Write and Read take periods times period bytes as the device's
  // capacity.
  periods_ = ulPeriods < 2 ? 2 : ulPeriods;
  return true;
}

SimBackend::Clock::duration SimBackend::DurationOf(uint64_t cb) const {
  uint64_t bps = format_.BytesPerSecond();
  uint64_t ns = cb / bps * 1000000000ull + cb % bps * 1000000000ull / bps;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

// True when the time came, false when Interrupt was called since the caller read startGen. As the
// caller reads it at the start of its transfer, an interrupt that comes before the wait begins is
// not missed.
bool SimBackend::SleepUntil(Clock::time_point when, unsigned startGen) {
  std::unique_lock<std::mutex> lock(waitMutex_);
  waitCv_.wait_until(lock, when, [&] { return interruptGen_ != startGen; });
  return interruptGen_ == startGen;
}

void SimBackend::Interrupt() {
  std::lock_guard<std::mutex> lock(waitMutex_);
  // A count rather than a flag needs no reset: an interrupt between two transfers does not touch
  // the next one, which reads the new count.
  ++interruptGen_;
  waitCv_.notify_all();
}

IoResult SimBackend::Write(const uint8_t* pData, ULONG cb) {
  unsigned gen;
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    gen = interruptGen_;
  }
  if (Faulted()) return IoResult::Failed;
  if (fd_ >= 0) {
    ULONG done = 0;
    while (done < cb) {
      ssize_t n = write(fd_, pData + done, cb - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 sets no errno, so it is reported as a full disk.
        lastError_ = std::string("simulated device: writing the play file \"") +
                     options_.playFile + "\" failed: " + std::strerror(n < 0 ? errno : ENOSPC);
        return IoResult::Failed;
      }
      done += static_cast<ULONG>(n);
    }
  }
  if (!options_.realTime) return IoResult::Ok;
  IoResult result = IoResult::Ok;
  Clock::time_point now = Clock::now();
  // In play, origin_ is the moment when the data queued so far runs out.
  if (!started_) {
    started_ = true;
    origin_ = now;
  } else if (now > origin_) {
    result = IoResult::Xrun;  // the device ran dry before this buffer came
    origin_ = now;
  }
  Clock::duration room = DurationOf(static_cast<uint64_t>(periods_) * periodBytes_);
  Clock::duration mine = DurationOf(cb);
  // Waits until the buffer fits. With 4 periods of 10 ms and 10 ms buffers, the first four pass at
  // once and bring origin_ to 40 ms; the fifth waits until 40 - (40 - 10) = 10 ms, when the first
  // has been played.
  if (mine < room && !SleepUntil(origin_ - (room - mine), gen)) return IoResult::Interrupted;
  // Taken before origin_ moves on: this buffer is heard once the data ahead of it has run out.
  heardAt_ = origin_;
  heardKnown_ = true;
  origin_ += mine;
  return result;
}

bool SimBackend::HeardAt(std::chrono::steady_clock::time_point* pWhen) const {
  if (!heardKnown_) return false;
  *pWhen = heardAt_;
  return true;
}

void SimBackend::Generate(uint8_t* pData, ULONG cb) {
  uint64_t p = patternBytes_;
  switch (options_.capture) {
    case CaptureSource::Silence:
      std::memset(pData, format_.SilenceByte(), cb);
      break;
    // Each four bytes of the stream hold their own index, low byte first, so a gap shows in the
    // data. The first and last loops handle a buffer that begins or ends inside a word: from byte
    // 6 on, two bytes of word 1 come before word 2.
    case CaptureSource::Counter: {
      ULONG i = 0;
      for (; i < cb && (p + i) % 4 != 0; ++i) {
        pData[i] = static_cast<uint8_t>(static_cast<uint32_t>((p + i) / 4) >> (8 * ((p + i) % 4)));
      }
      for (; i + 4 <= cb; i += 4) {
        uint32_t k = static_cast<uint32_t>((p + i) / 4);
        pData[i] = static_cast<uint8_t>(k);
        pData[i + 1] = static_cast<uint8_t>(k >> 8);
        pData[i + 2] = static_cast<uint8_t>(k >> 16);
        pData[i + 3] = static_cast<uint8_t>(k >> 24);
      }
      for (; i < cb; ++i) {
        pData[i] = static_cast<uint8_t>(static_cast<uint32_t>((p + i) / 4) >> (8 * ((p + i) % 4)));
      }
      break;
    }
    case CaptureSource::Sine: {
      ULONG fb = format_.FrameBytes();
      ULONG bps = format_.BytesPerSample();
      // One sample value per frame, computed once for all its bytes; the
      // position in the frame is counted, not divided out per byte.
      uint64_t frame = p / fb;
      ULONG inFrame = static_cast<ULONG>(p % fb);
      int16_t s = 0;
      for (ULONG i = 0; i < cb; ++i) {
        // The value is also needed at i == 0, as a buffer may begin in mid-frame. It follows from
        // the frame's place in the stream, so the wave runs on smoothly across buffers.
        if (i == 0 || inFrame == 0) {
          double t = static_cast<double>(frame) / format_.rate;
          s = static_cast<int16_t>(std::lround(16383.0 * std::sin(2.0 * M_PI * options_.sineHz * t)));
        }
        uint8_t byte = 0;
        switch (format_.kind) {
          case SampleKind::S16: byte = static_cast<uint8_t>((inFrame % bps) ? (s >> 8) : s); break;
          case SampleKind::U8: byte = static_cast<uint8_t>((s >> 8) + 128); break;
          case SampleKind::MuLaw: byte = LinearToMuLaw(s); break;
          case SampleKind::ALaw: byte = LinearToALaw(s); break;
          default: break;  // the wide kinds do not record
        }
        pData[i] = byte;
        if (++inFrame == fb) {
          inFrame = 0;
          ++frame;
        }
      }
      break;
    }
    case CaptureSource::File:
      break;
  }
  patternBytes_ += cb;
}

// Returns less than cb only when the source has ended, be it by end of file or a read error.
ULONG SimBackend::ReadFile(uint8_t* pData, ULONG cb) {
  ULONG got = 0;
  while (got < cb && !fileEnded_) {
    ssize_t n = read(fd_, pData + got, cb - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      lastError_ = std::string("simulated device: reading the capture file \"") +
                   options_.captureFile + "\" failed: " + std::strerror(errno);
      fileEnded_ = true;
      break;
    }
    if (n == 0) {
      struct stat st;
      // An empty file is not looped, since rewinding it would go on forever.
      bool empty = fstat(fd_, &st) != 0 || st.st_size == 0;
      if (options_.loop && !empty && lseek(fd_, 0, SEEK_SET) == 0) continue;
      fileEnded_ = true;
      break;
    }
    got += static_cast<ULONG>(n);
  }
  return got;
}

IoResult SimBackend::Read(uint8_t* pData, ULONG cb, ULONG* pcbGot, ULONG* pulLost) {
  *pcbGot = 0;
  *pulLost = 0;
  unsigned gen;
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    gen = interruptGen_;
  }
  if (Faulted()) return IoResult::Failed;
  IoResult result = IoResult::Ok;
  if (options_.realTime) {
    // In capture, origin_ is the stream's start and streamBytes_ counts the bytes given or lost
    // since, so together they tell when the next byte was recorded.
    Clock::time_point now = Clock::now();
    if (!started_) {
      started_ = true;
      origin_ = now;
      streamBytes_ = 0;
    }
    // The device holds periods x period bytes; older data was overwritten.
    Clock::time_point first = origin_ + DurationOf(streamBytes_);
    Clock::duration capacity = DurationOf(static_cast<uint64_t>(periods_) * periodBytes_);
    if (now - first > capacity) {
      uint64_t lostNs =
          std::chrono::duration_cast<std::chrono::nanoseconds>(now - first - capacity).count();
      uint64_t fb = format_.FrameBytes();
      uint64_t lostFrames = lostNs * format_.rate / 1000000000ull;
      // With 40 ms of capacity and the next byte 55 ms old, 15 ms are lost: 720 frames at 48000
      // Hz. Less than one frame is left uncounted and stays in the backlog for the next read.
      if (lostFrames > 0) {
        uint64_t lostBytes = lostFrames * fb;
        streamBytes_ += lostBytes;
        // The lost stretch is skipped in the source too, as a live source would have run on.
        if (options_.capture == CaptureSource::File) {
          uint8_t sink[4096];
          for (uint64_t left = lostBytes; left > 0 && !fileEnded_;) {
            ULONG n = left > sizeof sink ? sizeof sink : static_cast<ULONG>(left);
            left -= n;
            ReadFile(sink, n);
          }
        } else {
          patternBytes_ += lostBytes;
        }
        *pulLost = static_cast<ULONG>(lostFrames);
        result = IoResult::Xrun;
      }
    }
    Clock::time_point ready = origin_ + DurationOf(streamBytes_ + cb);
    // Having to wait for the last byte means that the caller has taken everything older.
    caughtUp_ = ready > Clock::now();
    if (!SleepUntil(ready, gen)) return IoResult::Interrupted;
    streamBytes_ += cb;
  }
  if (options_.capture == CaptureSource::File) {
    *pcbGot = ReadFile(pData, cb);
    // The end outranks an overrun found above; the bytes of the last part are still handed over.
    if (*pcbGot < cb) return IoResult::Ended;
  } else {
    Generate(pData, cb);
    *pcbGot = cb;
  }
  return result;
}

void SimBackend::Drain() {
  if (options_.realTime && started_ && play_) {
    unsigned gen;
    {
      std::lock_guard<std::mutex> lock(waitMutex_);
      gen = interruptGen_;
    }
    // origin_ is when the last queued byte has been played; Interrupt cuts the wait short.
    SleepUntil(origin_, gen);
  }
  started_ = false;
}

void SimBackend::Pause(bool fOn) {
  Clock::time_point now = Clock::now();
  if (fOn && !paused_) {
    paused_ = true;
    pausedAt_ = now;
  } else if (!fOn && paused_) {
    paused_ = false;
    // Moves the time base by the length of the pause, which would otherwise count as an underrun
    // or overrun.
    if (started_) origin_ += now - pausedAt_;
  }
}

void SimBackend::Drop() {
  started_ = false;
  paused_ = false;
}

void SimBackend::Close() {
  if (fd_ >= 0 && !play_) {
    off_t at = lseek(fd_, 0, SEEK_CUR);
    // Kept for the next Open, which goes on reading from here.
    if (at > 0) captureOffset_ = at;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace mmpm
