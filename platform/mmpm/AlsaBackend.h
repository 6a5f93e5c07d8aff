// The ALSA audio device: one PCM opened non-blocking, interleaved access,
// one period per mixer buffer (a transfer may span several buffers); a
// sound server's plug-in plays in periods of several buffers (Configure).
// Transfers and the drain wait in poll on the PCM's descriptors and an event
// descriptor that Interrupt signals, so that a stop or close ends a wait at
// once.
#pragma once

#include <alsa/asoundlib.h>

#include <vector>

#include "Backend.h"

namespace mmpm {

class AlsaBackend : public Backend {
 public:
  explicit AlsaBackend(std::string name);
  ~AlsaBackend() override;

  bool Open(const AudioFormat& format, bool fPlay, std::string* pWhy) override;
  bool Configure(ULONG ulPeriodBytes, ULONG ulPeriods, std::string* pWhy) override;
  IoResult Write(const uint8_t* pData, ULONG cb) override;
  IoResult Read(uint8_t* pData, ULONG cb, ULONG* pcbGot, ULONG* pulLost) override;
  ULONG Room() override;
  ULONG PeriodBytes() const override { return static_cast<ULONG>(periodFrames_ * format_.FrameBytes()); }
  ULONG BufferBytes() const override { return static_cast<ULONG>(bufferFrames_ * format_.FrameBytes()); }
  // Delay: the device's delay; 0 while a pause runs that the device could
  // not do (what it held plays out).
  ULONG Delay() override;
  // HeardAt: from the device's delay, once the stream runs.
  bool HeardAt(std::chrono::steady_clock::time_point* pWhen) const override;
  bool Batches() const override { return batches_; }
  void Drain() override;
  void Pause(bool fOn) override;
  void Drop() override;
  void Close() override;
  void Interrupt() override;
  bool Paced() const override { return true; }
  bool CaughtUp() const override { return caughtUp_; }
  int Card() const override { return card_; }
  std::string ControlName() const override { return name_; }
  std::string LastError() const override { return lastError_; }

 private:
  std::string Describe(const char* what, int err) const;
  bool SetFormat(snd_pcm_hw_params_t* hw, std::string* pWhy);
  // SetSizes: the format with periods of about `period` frames, about
  // `periods` of them to the buffer, installed.
  bool SetSizes(snd_pcm_uframes_t period, unsigned periods, std::string* pWhy);
  // Opens the plug device that converts for a device that refused the
  // sample format; says so in one line on standard error.
  bool OpenThroughPlug(const std::string& plug, const AudioFormat& format, std::string* pWhy);
  // WriteFrames: whole frames into the device, waiting for room.
  IoResult WriteFrames(const uint8_t* p, snd_pcm_uframes_t frames);
  // Reorder: frames (at most kReorderFrames) into reordered_ in the device's order.
  void Reorder(const uint8_t* pFrames, snd_pcm_uframes_t frames);
  // Recover: after a failed transfer; true when the stream can go on.
  bool Recover(int err, const char* what);
  IoResult NotOpen();
  ULONG EstimateLostFrames();
  enum class Wake { Ready, Interrupted, Failed };
  // WaitReady: until the PCM can move data, Interrupt comes, or the device
  // fails (an error state, or no progress for kStallMs).
  Wake WaitReady();
  // TakeInterrupt: true (and cleared) when Interrupt was signalled.
  bool TakeInterrupt();
  // Nap: waits ms on the wake-up descriptor alone; false when interrupted.
  bool Nap(int ms);
  int PeriodMs() const;
  // StallMs: no progress for this long means the device has failed.
  int StallMs() const;

  std::string name_;
  AudioFormat format_;
  bool play_ = true;
  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_hw_params_t* hw_ = nullptr;
  bool canPause_ = false;
  bool hwPaused_ = false;
  bool softPaused_ = false;  // paused without a hardware pause
  bool batches_ = false;  // a transfer may span several buffers (see Configure)
  int card_ = -1;
  snd_pcm_uframes_t periodFrames_ = 0;
  snd_pcm_uframes_t bufferFrames_ = 0;
  snd_pcm_uframes_t leadFrames_ = 0;  // capture: read first in a transfer (see Open)
  bool caughtUp_ = false;  // the last Read waited for data
  snd_pcm_uframes_t lastWriteFrames_ = 0;  // frames of the last Write
  static constexpr snd_pcm_uframes_t kReorderFrames = 1024;
  bool reorder_ = false;   // playing: samples go in the device's channel order
  unsigned char from_[32] = {};  // the file's channel for each of the device's
  std::vector<uint8_t> reordered_;  // kReorderFrames frames, made by Configure
  int wakeFd_ = -1;  // eventfd written by Interrupt
  std::string lastError_;
};

// AlsaErrorCapture: while one lives on a thread, ALSA's own messages on that
// thread are kept (for error texts) instead of going to standard error.
class AlsaErrorCapture {
 public:
  AlsaErrorCapture();
  ~AlsaErrorCapture();
  std::string Text() const;
};

}  // namespace mmpm
