// The simulated audio device: playback into a file or nowhere, capture from
// a file or a generated pattern, paced in real time or as fast as possible.
// With a fault setting the device is lost after a number of buffers (every
// transfer fails, and so does opening it again) and, optionally, can be
// opened again some time later (with again=1 to be lost again at once);
// files go on where they were.
#pragma once

#include <condition_variable>
#include <chrono>
#include <mutex>

#include "Backend.h"
#include "DeviceList.h"

namespace mmpm {

class SimBackend : public Backend {
 public:
  explicit SimBackend(const SimOptions& options) : options_(options) {}
  ~SimBackend() override { Close(); }

  bool Open(const AudioFormat& format, bool fPlay, std::string* pWhy) override;
  bool Configure(ULONG ulPeriodBytes, ULONG ulPeriods, std::string* pWhy) override;
  IoResult Write(const uint8_t* pData, ULONG cb) override;
  IoResult Read(uint8_t* pData, ULONG cb, ULONG* pcbGot, ULONG* pulLost) override;
  void Drain() override;
  void Pause(bool fOn) override;
  void Drop() override;
  void Close() override;
  void Interrupt() override;
  // As fast as possible and without a fault setting (which counts
  // transfers), the device takes or gives any amount at once.
  ULONG Room() override { return options_.realTime || options_.failAfter >= 0 ? 0 : 0xFFFFFFFFu; }
  bool Batches() const override { return !options_.realTime; }
  bool Paced() const override { return options_.realTime; }
  bool CaughtUp() const override { return caughtUp_; }
  int ReopenMs() const override { return options_.reopenMs >= 0 ? static_cast<int>(options_.reopenMs) : Backend::ReopenMs(); }
  std::string LastError() const override { return lastError_; }
  bool HeardAt(std::chrono::steady_clock::time_point* pWhen) const override;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration DurationOf(uint64_t cb) const;
  // SleepUntil: false when Interrupt came while waiting.
  bool SleepUntil(Clock::time_point when, unsigned startGen);
  void Generate(uint8_t* pData, ULONG cb);
  ULONG ReadFile(uint8_t* pData, ULONG cb);
  // Faulted: counts one transfer; true (with lastError_) while the device is
  // lost.
  bool Faulted();

  SimOptions options_;
  AudioFormat format_;
  bool play_ = true;
  int fd_ = -1;
  ULONG periodBytes_ = 0;
  ULONG periods_ = 2;
  std::string lastError_;

  bool started_ = false;
  Clock::time_point origin_;   // stream start (capture) / end of queued data (playback)
  Clock::time_point pausedAt_;
  Clock::time_point heardAt_;  // the last written buffer starts to sound
  bool heardKnown_ = false;
  bool paused_ = false;
  uint64_t streamBytes_ = 0;   // bytes captured since the stream start
  uint64_t patternBytes_ = 0;  // position in the generated pattern
  bool fileEnded_ = false;
  bool openedOnce_ = false;
  off_t captureOffset_ = 0;    // where a reopened capture file goes on
  long transfers_ = 0;         // buffers moved, for the fault setting
  bool lost_ = false;
  bool caughtUp_ = false;      // the last paced Read waited for its data
  Clock::time_point lostAt_;

  std::mutex waitMutex_;  // guards interruptGen_ for the waits
  std::condition_variable waitCv_;
  unsigned interruptGen_ = 0;
};

}  // namespace mmpm
