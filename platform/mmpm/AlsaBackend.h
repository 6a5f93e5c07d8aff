// The ALSA audio device: one PCM, blocking reads and writes of one period
// per mixer buffer, interleaved access.
#pragma once

#include <alsa/asoundlib.h>

#include "Backend.h"

namespace mmpm {

class AlsaBackend : public Backend {
 public:
  explicit AlsaBackend(std::string name) : name_(std::move(name)) {}
  ~AlsaBackend() override { Close(); }

  bool Open(const AudioFormat& format, bool fPlay, std::string* pWhy) override;
  bool Configure(ULONG ulPeriodBytes, ULONG ulPeriods, std::string* pWhy) override;
  IoResult Write(const uint8_t* pData, ULONG cb) override;
  IoResult Read(uint8_t* pData, ULONG cb, ULONG* pcbGot, ULONG* pulLost) override;
  void Drain() override;
  void Pause(bool fOn) override;
  void Drop() override;
  void Close() override;
  bool Paced() const override { return true; }
  int Card() const override { return card_; }
  std::string LastError() const override { return lastError_; }

 private:
  std::string Describe(const char* what, int err) const;
  bool SetFormat(snd_pcm_hw_params_t* hw, std::string* pWhy);
  // Opens the plug device that converts for a device that refused a wide
  // format; says so in one line on standard error.
  bool OpenThroughPlug(const std::string& plug, const AudioFormat& format, std::string* pWhy);
  // Recover: after a failed transfer; true when the stream can go on.
  bool Recover(int err, const char* what);
  ULONG EstimateLostFrames();

  std::string name_;
  AudioFormat format_;
  bool play_ = true;
  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_hw_params_t* hw_ = nullptr;
  bool canPause_ = false;
  bool hwPaused_ = false;
  int card_ = -1;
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
