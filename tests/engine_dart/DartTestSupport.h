// Test helpers for the device wrapper: a CDart whose handlers a test sets,
// the command log of the module ProxyMdm, files and device settings.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Dart.h"
#include "ProxyMdm.h"

class TestDart : public CDart {
 public:
  // ulCount buffers; fNoDevice 1: no command is sent ("/debug").
  explicit TestDart(ULONG ulCount = 4, ULONG fNoDevice = 0) : CDart(fNoDevice) {
    ulBufferCount = ulCount;
  }
  ~TestDart() override { Close(); }

  // The handlers; unset ones behave as CDart's.
  std::function<ULONG(PVOID, ULONG)> onRead;
  std::function<ULONG(PVOID, ULONG)> onWrite;
  bool fCloseAtEnd = false;  // EndOfStream also closes, as CDart's does

  void EndOfStream() override;
  ULONG ReadHandler(PVOID pBuffer, ULONG cbBuffer) override;
  ULONG WriteHandler(PVOID pData, ULONG cbData) override;
  void ConnectHandler() override;

  // Waits until EndOfStream ran (or Signal was called); false on time-out.
  bool WaitEnd(int ms);
  // Wakes WaitEnd, for handlers that decide the test is done.
  void Signal();
  ULONG EndCount();
  ULONG ReadCount();
  ULONG WriteCount();
  ULONG ConnectCount();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  ULONG cEnd_ = 0, cRead_ = 0, cWrite_ = 0, cConnect_ = 0;
  bool fSignalled_ = false;
};

// The commands sent since the last ProxyClear.
std::vector<ProxyCall> ProxyLog();
void ProxyClear();
// The messages of the log, in order, for comparisons.
std::vector<USHORT> ProxyMessages();
// Holds the next mixer event ms milliseconds before the wrapper sees it.
void ProxyHoldEvent(ULONG ms);
struct HeldEvents {
  ULONG cBegun, cReturned;
};
HeldEvents ProxyHeldEvents();

// Loads MCIAPI and ProxyMdm (over the real MDM), as the program loads its
// modules; again after a test changed them.
void LoadTestModules();

std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Pattern(size_t n);
void SetDevices(const std::string& list);  // SONILO_AUDIO_DEVICES
void SetTrace(const std::string& path);    // SONILO_AUDIO_TRACE; "" unsets
// Lines of the trace file that contain the word.
size_t TraceCount(const std::string& path, const std::string& word);
// Polls pred every ms until it holds or ms milliseconds passed.
bool WaitFor(const std::function<bool()>& pred, int ms);
