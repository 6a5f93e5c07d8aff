// Test helpers: the modules MDM and MCIAPI loaded the way the program loads
// them, and a small stream driver over the mixer that re-queues buffers
// round-robin as the device wrapper does.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os2mci.h"

struct Mdm {
  PFNMCISENDCOMMAND send = nullptr;
  PFNMCIGETERRORSTRING error = nullptr;
  static const Mdm& Get();  // loads once; fails the test when it cannot
  std::string Text(ULONG code) const;
};

struct McApi {
  PFNMCIPLAYFILE play = nullptr;
  PFNMCIRECORDAUDIOFILE record = nullptr;
  static const McApi& Get();
};

struct StreamEvent {
  ULONG status;
  ULONG flags;
  ULONG length;
  ULONG tid;
  ULONG xruns = 0;  // the descriptor's ulReserved1 and ulReserved2
  ULONG lost = 0;
  const void* buffer = nullptr;  // the descriptor's data and time
  ULONG time = 0;
};

struct StreamFormat {
  ULONG tag = MCI_WAVE_FORMAT_PCM;
  ULONG bits = 16;
  ULONG rate = 44100;
  ULONG channels = 2;
};

class TestStream {
 public:
  TestStream(ULONG index, bool play, StreamFormat format, ULONG count, ULONG size);
  ~TestStream();

  // Open: MCI_OPEN, MCI_ACQUIREDEVICE, MCI_MIXSETUP, MCI_BUFFER; the first
  // failing code (0 when all worked).
  ULONG Open();
  // Playing: fill(buffer, size) gives the bytes to play, 0 = no more (the
  // buffer is then the end-of-stream one). Recording: consume(data, length)
  // gets every filled buffer; buffers are re-queued until `records` came.
  std::function<ULONG(uint8_t*, ULONG)> fill;
  std::function<void(const uint8_t*, ULONG)> consume;
  std::function<void(const StreamEvent&)> onEvent;  // on the mixer thread, before re-queueing
  ULONG records = 0;
  bool closeAtEnd = false;  // playing: MCI_STOP/BUFFER/CLOSE from the end-of-stream event

  ULONG Start();
  bool WaitDone(int ms);
  ULONG Command(USHORT message, ULONG flags, void* block);
  ULONG Close();

  std::vector<StreamEvent> Events();
  USHORT id = 0;
  MCI_MIXSETUP_PARMS setup = {};
  std::vector<MCI_MIX_BUFFER> buffers;

 private:
  static LONG Event(ULONG status, PMCI_MIX_BUFFER buffer, ULONG flags);
  LONG HandleEvent(ULONG status, PMCI_MIX_BUFFER buffer, ULONG flags);
  void Refill(MCI_MIX_BUFFER& b);

  ULONG index_;
  bool play_;
  StreamFormat format_;
  ULONG count_;
  ULONG size_;
  bool allocated_ = false;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<StreamEvent> events_;
  ULONG recorded_ = 0;
  bool done_ = false;
};

// Helpers for files and settings.
std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<std::string> ReadLines(const std::string& path);
ULONG ThreadId();  // the calling thread's layer thread ID
void SetDevices(const std::string& list);  // SONILO_AUDIO_DEVICES
void SetTrace(const std::string& path);    // SONILO_AUDIO_TRACE ("" unsets)

// Byte i of a test stream: a pattern that differs in every position of a
// buffer and between buffers.
inline uint8_t PatternByte(size_t i) { return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF); }

// Trace lines of one event kind, with their times in seconds.
std::vector<double> TraceTimes(const std::vector<std::string>& lines, const std::string& event);

// Opens and starts the stream, waits (10 s at most) for its end and closes
// it; ok when all of that worked. queued: the buffers' addresses as they
// were handed over.
struct StreamRun {
  bool ok = false;
  std::vector<const void*> queued;
  std::vector<StreamEvent> events;
};
StreamRun RunToEnd(TestStream& s);

// A fill routine that plays `data` (which must outlive the stream) once.
std::function<ULONG(uint8_t*, ULONG)> PlayOnce(const std::vector<uint8_t>& data);

// The buffer counts of the trace's multi-buffer transfers, in order.
std::vector<unsigned> TransferSizes(const std::string& trace);

// Completions came buffer by buffer in the order the buffers were queued
// (round-robin from the first of `queued`), each of `size` bytes with the
// stream time (16-bit stereo at 44100 Hz) at its end.
void ExpectRoundRobinCompletions(const std::vector<StreamEvent>& events, const std::vector<const void*>& queued,
                                 size_t count, ULONG size);

// A test with the simulated device's output file out_ and trace file
// trace_ of its own, both removed before and after.
class TracedDeviceTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string out_, trace_;
};
