// What the mixer needs from an audio device: open for a format, take
// buffers in order (one, or several that lie one after the other, per
// transfer), drain, pause, drop, close.
//
// Open and Configure run on the caller's thread before any stream exists;
// every other call but Interrupt runs on the mixer thread (under the mixer's
// I/O lock), so a back-end never sees two calls at once.
#pragma once

#include <chrono>
#include <string>

#include "AudioFormat.h"
#include "os2def.h"

namespace mmpm {

enum class IoResult {
  Ok,
  Xrun,         // an underrun (playback) or overrun (capture) came first; data moved all the same
  Ended,        // capture source ended: fewer bytes than asked (maybe 0)
  Interrupted,  // Interrupt came; nothing more to do for this buffer
  Failed,       // the device failed; LastError says why
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Open: *pWhy explains a failure (device name, direction and reason).
  virtual bool Open(const AudioFormat& format, bool fPlay, std::string* pWhy) = 0;
  // Configure: for ulPeriods mixer buffers of ulPeriodBytes; the device's
  // period is one buffer or, where the back-end says so, several.
  virtual bool Configure(ULONG ulPeriodBytes, ULONG ulPeriods, std::string* pWhy) = 0;
  // Write: returns when the bytes are in the device (a partial last frame is
  // completed with silence where the device needs whole frames).
  virtual IoResult Write(const uint8_t* pData, ULONG cb) = 0;
  // Read: fills cb bytes; *pcbGot receives what was filled, *pulLost the
  // frames lost by an overrun (with Xrun).
  virtual IoResult Read(uint8_t* pData, ULONG cb, ULONG* pcbGot, ULONG* pulLost) = 0;
  // Room: bytes that Write (playback) could take, or Read (capture) could
  // give, at once without waiting; 0 when the device does not say.
  virtual ULONG Room() { return 0; }
  // Batches: Room may say more than one buffer (the mixer looks for the
  // queued buffers that could go along only then).
  virtual bool Batches() const { return false; }
  // Drain: returns when everything written has been played.
  virtual void Drain() = 0;
  virtual void Pause(bool fOn) = 0;
  // Drop: ends the stream at once; the next Write/Read starts a new one.
  virtual void Drop() = 0;
  virtual void Close() = 0;
  // Interrupt: any thread; makes a waiting Write/Read/Drain return soon.
  virtual void Interrupt() {}
  // Paced: the device takes data in real time (so capture can overrun).
  virtual bool Paced() const = 0;
  // CaughtUp: the last Read found no more data ready and waited for the
  // device (a paced capture that is level with real time).
  virtual bool CaughtUp() const { return false; }
  // Card: the ALSA card number for mixer controls, -1 for none.
  virtual int Card() const { return -1; }
  // ControlName: the ALSA control device that belongs to the PCM (its
  // mixer is tried before the card's), empty for none.
  virtual std::string ControlName() const { return std::string(); }
  // ReopenMs: how long a lost device is tried again before the stream ends.
  virtual int ReopenMs() const { return 10000; }
  virtual std::string LastError() const = 0;
  // PeriodBytes, BufferBytes: the device's period and buffer as configured;
  // 0 when the device does not say.
  virtual ULONG PeriodBytes() const { return 0; }
  virtual ULONG BufferBytes() const { return 0; }
  // Delay: bytes written that have not sounded yet (paused: those the pause
  // holds back); 0 when the device does not say.
  virtual ULONG Delay() { return 0; }
  // HeardAt: when the data of the last Write begins to sound, where the
  // device knows it (for the trace); false otherwise.
  virtual bool HeardAt(std::chrono::steady_clock::time_point*) const { return false; }
};

}  // namespace mmpm
