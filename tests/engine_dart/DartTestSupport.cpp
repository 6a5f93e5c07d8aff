/*
 * Counts the calls that reach the device wrapper's handlers, lets a test wait for the end of a
 * stream, and reads back the commands logged by the proxy module. Handlers can run on a mixer
 * thread while the test reads the counts, so m_ guards the counters and fSignalled_. Proxy
 * functions are looked up by name at each call and need LoadTestModules first, which the global
 * environment runs before the tests. Devices and trace are passed through environment variables.
 */
#include "DartTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "mciLib.h"
#include "os2cp.h"

// The signal goes out before the base class closes the device, so WaitEnd can return while the
// close is still under way; a test with fCloseAtEnd has to wait for usDeviceID to become 0.
void TestDart::EndOfStream() {
  {
    std::lock_guard<std::mutex> lock(m_);
    ++cEnd_;
    fSignalled_ = true;
  }
  cv_.notify_all();
  if (fCloseAtEnd) CDart::EndOfStream();
}

// m_ is released before onRead runs: a handler may call Signal or ReadCount, which lock the same
// non-recursive mutex.
ULONG TestDart::ReadHandler(PVOID pBuffer, ULONG cbBuffer) {
  {
    std::lock_guard<std::mutex> lock(m_);
    ++cRead_;
  }
  return onRead ? onRead(pBuffer, cbBuffer) : CDart::ReadHandler(pBuffer, cbBuffer);
}

ULONG TestDart::WriteHandler(PVOID pData, ULONG cbData) {
  {
    std::lock_guard<std::mutex> lock(m_);
    ++cWrite_;
  }
  return onWrite ? onWrite(pData, cbData) : CDart::WriteHandler(pData, cbData);
}

void TestDart::ConnectHandler() {
  std::lock_guard<std::mutex> lock(m_);
  ++cConnect_;
}

// Nothing here resets fSignalled_, so an end that comes before the wait is not lost, and a second
// wait returns at once.
bool TestDart::WaitEnd(int ms) {
  std::unique_lock<std::mutex> lock(m_);
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return fSignalled_; });
}

void TestDart::Signal() {
  {
    std::lock_guard<std::mutex> lock(m_);
    fSignalled_ = true;
  }
  cv_.notify_all();
}

ULONG TestDart::EndCount() {
  std::lock_guard<std::mutex> lock(m_);
  return cEnd_;
}
ULONG TestDart::ReadCount() {
  std::lock_guard<std::mutex> lock(m_);
  return cRead_;
}
ULONG TestDart::WriteCount() {
  std::lock_guard<std::mutex> lock(m_);
  return cWrite_;
}
ULONG TestDart::ConnectCount() {
  std::lock_guard<std::mutex> lock(m_);
  return cConnect_;
}

namespace {

template <typename T>
T ProxyEntry(const char* name) {
  HMODULE h = 0;
  PFN pfn = nullptr;
  if (DosQueryModuleHandle(SONILO_PROXY_MDM, &h) != NO_ERROR) return nullptr;
  if (DosQueryProcAddr(h, 0, name, &pfn) != NO_ERROR) return nullptr;
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(pfn));
}

}  // namespace

std::vector<ProxyCall> ProxyLog() {
  auto pfn = ProxyEntry<PFNPROXYLOG>("ProxyMdmLog");
  if (!pfn) {
    ADD_FAILURE() << "ProxyMdm is not loaded";
    return {};
  }
  std::vector<ProxyCall> v(256);
  ULONG n = pfn(v.data(), static_cast<ULONG>(v.size()));
  // A returned count above the 256 slots, say 300, is cut to 256.
  v.resize(std::min<size_t>(n, v.size()));
  return v;
}

void ProxyClear() {
  if (auto pfn = ProxyEntry<PFNPROXYCLEAR>("ProxyMdmClear")) pfn();
}

void ProxyHoldEvent(ULONG ms) {
  auto pfn = ProxyEntry<PFNPROXYHOLDEVENT>("ProxyMdmHoldEvent");
  if (!pfn) {
    ADD_FAILURE() << "ProxyMdm is not loaded";
    return;
  }
  pfn(ms);
}

HeldEvents ProxyHeldEvents() {
  HeldEvents h{0, 0};
  if (auto pfn = ProxyEntry<PFNPROXYHELDEVENTS>("ProxyMdmHeldEvents"))
    pfn(&h.cBegun, &h.cReturned);
  else
    ADD_FAILURE() << "ProxyMdm is not loaded";
  return h;
}

std::vector<USHORT> ProxyMessages() {
  std::vector<USHORT> v;
  for (const ProxyCall& c : ProxyLog()) v.push_back(c.usMessage);
  return v;
}

void LoadTestModules() {
  MciLibUnload();
  ASSERT_NE(MciLibLoadModules("MCIAPI", SONILO_PROXY_MDM), 0u) << "MCIAPI.so is not in the test's directory";
  // The load's result alone is not enough: the missing-module test gets a nonzero one with a path
  // that does not exist. Finding a proxy function shows that the proxy is loaded.
  ASSERT_NE(ProxyEntry<PFNPROXYLOG>("ProxyMdmLog"), nullptr);
}

// The process ID keeps test processes running side by side apart; an empty TMPDIR counts as unset.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/sonilo-dart-" + std::to_string(getpid()) + "-" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// i * 7 alone would repeat every 256 bytes; i / 251 shifts it, so byte 256 is 1 where byte 0 is 0.
// The whole repeats after 64256 bytes, no multiple of 2048 or 4096, so swapped neighbouring
// buffers show.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return v;
}

void SetDevices(const std::string& list) { setenv("SONILO_AUDIO_DEVICES", list.c_str(), 1); }

void SetTrace(const std::string& path) {
  if (path.empty())
    unsetenv("SONILO_AUDIO_TRACE");
  else
    setenv("SONILO_AUDIO_TRACE", path.c_str(), 1);
}

// Counts lines, not occurrences, and matches whole words only; a missing file gives 0.
size_t TraceCount(const std::string& path, const std::string& word) {
  std::ifstream f(path);
  std::string line;
  size_t n = 0;
  while (std::getline(f, line)) {
    std::istringstream words(line);
    std::string w;
    while (words >> w)
      if (w == word) {
        ++n;
        break;
      }
  }
  return n;
}

bool WaitFor(const std::function<bool()>& pred, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

namespace {

// Before ALSA reads its configuration for the first time in this process:
// the test devices test_out:FILE and test_in:FILE. Then the modules.
class ModulesEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    setenv("ALSA_CONFIG_PATH", SONILO_ASOUND_TEST_CONF, 1);
    LoadTestModules();
  }
};

// Registered during static initialization, before the tests run; googletest owns and deletes the
// object.
testing::Environment* const g_pEnvironment = testing::AddGlobalTestEnvironment(new ModulesEnvironment);

}  // namespace
