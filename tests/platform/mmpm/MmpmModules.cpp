/*
 * Looks up MDM and MCIAPI entry points at run time and drives one mixer stream through them for
 * the tests. Open sends the MCI commands that set up the mixer and its buffers, and Start queues
 * the first of them. From then on the mixer calls Event, which finds its TestStream through the
 * descriptor's user field and lets HandleEvent log, refill or consume, and re-queue the buffer.
 * The log and the done flag pass from the event thread to the test's thread under m_. The rest
 * handles files, environment settings and trace lines.
 */
#include "MmpmModules.h"

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "os2cp.h"

namespace {
// Ordinal 0 makes the lookup go by name. A failed lookup is recorded against the test but does not
// stop it, so callers must expect a null result.
PFN Proc(HMODULE mod, const char* name) {
  PFN pfn = nullptr;
  APIRET rc = DosQueryProcAddr(mod, 0, name, &pfn);
  EXPECT_EQ(rc, 0u) << name;
  return pfn;
}

// As: a looked-up entry point as its real type (through void (*)(), the
// generic function pointer type, so that the compiler accepts the cast).
template <class T>
T As(PFN pfn) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(pfn));
}

HMODULE Load(const char* name) {
  char fail[100] = "";
  HMODULE mod = 0;
  APIRET rc = DosLoadModule(fail, sizeof fail, name, &mod);
  EXPECT_EQ(rc, 0u) << "DosLoadModule(" << name << ") failed at " << fail;
  return mod;
}
}  // namespace

// The static is filled once, on the first call, and a failed load is not tried again. The check
// below runs on each call, so every test that calls this fails, not just the first.
const Mdm& Mdm::Get() {
  static Mdm mdm = [] {
    Mdm m;
    HMODULE mod = Load("MDM");
    if (mod) {
      m.send = As<PFNMCISENDCOMMAND>(Proc(mod, "mciSendCommand"));
      m.error = As<PFNMCIGETERRORSTRING>(Proc(mod, "mciGetErrorString"));
    }
    return m;
  }();
  if (!mdm.send || !mdm.error) ADD_FAILURE() << "MDM is not loaded";
  return mdm;
}

std::string Mdm::Text(ULONG code) const {
  char text[512] = "";
  error(code, text, sizeof text);
  return text;
}

const McApi& McApi::Get() {
  static McApi api = [] {
    McApi a;
    HMODULE mod = Load("MCIAPI");
    if (mod) {
      a.play = As<PFNMCIPLAYFILE>(Proc(mod, "mciPlayFile"));
      a.record = As<PFNMCIRECORDAUDIOFILE>(Proc(mod, "mciRecordAudioFile"));
    }
    return a;
  }();
  return api;
}

TestStream::TestStream(ULONG index, bool play, StreamFormat format, ULONG count, ULONG size)
    : index_(index), play_(play), format_(format), count_(count), size_(size) {}

TestStream::~TestStream() { Close(); }

ULONG TestStream::Command(USHORT message, ULONG flags, void* block) {
  return Mdm::Get().send(id, message, flags, block, 0);
}

// The id is stored as soon as the device is open, so that after a failure in a later step Close or
// the destructor still closes it.
ULONG TestStream::Open() {
  const Mdm& mdm = Mdm::Get();
  MCI_OPEN_PARMS open = {};
  // With MCI_OPEN_TYPE_ID this field holds a number, not a string: the device type in the low
  // word, the index in the high one. Index 1 gives 0x10000 | MCI_DEVTYPE_AUDIO_AMPMIX.
  open.pszDeviceType = reinterpret_cast<PSZ>(static_cast<ULONG_PTR>((index_ << 16) | MCI_DEVTYPE_AUDIO_AMPMIX));
  ULONG rc = mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open, 0);
  if (rc) return rc;
  id = open.usDeviceID;
  MCI_GENERIC_PARMS generic = {};
  if ((rc = Command(MCI_ACQUIREDEVICE, MCI_EXCLUSIVE_INSTANCE, &generic))) return rc;
  setup.ulBitsPerSample = format_.bits;
  setup.ulFormatTag = format_.tag;
  setup.ulSamplesPerSec = format_.rate;
  setup.ulChannels = format_.channels;
  setup.ulFormatMode = play_ ? MCI_PLAY : MCI_RECORD;
  setup.ulDeviceType = MCI_DEVTYPE_WAVEFORM_AUDIO;
  setup.pmixEvent = Event;
  if ((rc = Command(MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, &setup))) return rc;
  buffers.assign(count_, MCI_MIX_BUFFER{});
  MCI_BUFFER_PARMS bp = {};
  bp.ulStructLength = sizeof bp;
  bp.ulNumBuffers = count_;
  bp.ulBufferSize = size_;
  bp.pBufList = buffers.data();
  if ((rc = Command(MCI_BUFFER, MCI_WAIT | MCI_ALLOCATE_MEMORY, &bp))) return rc;
  allocated_ = true;
  // Event is static and gets only the descriptor, so this pointer is its way back to the object;
  // it must be in place before Start queues anything.
  for (MCI_MIX_BUFFER& b : buffers) b.ulUserParm = reinterpret_cast<ULONG_PTR>(this);
  return 0;
}

void TestStream::Refill(MCI_MIX_BUFFER& b) {
  ULONG n = fill ? fill(static_cast<uint8_t*>(b.pBuffer), size_) : 0;
  b.ulBufferLength = n;
  b.ulFlags = n == 0 ? MIX_BUFFER_EOS : 0;
}

// Playing queues only up to the first end-of-stream buffer. With 4 buffers and data for one,
// buffer 0 carries the data, buffer 1 the end, and n is 2.
ULONG TestStream::Start() {
  if (play_) {
    ULONG n = 0;
    while (n < buffers.size()) {
      Refill(buffers[n]);
      if (buffers[n++].ulFlags & MIX_BUFFER_EOS) break;
    }
    return setup.pmixWrite(setup.ulMixHandle, buffers.data(), n);
  }
  return setup.pmixRead(setup.ulMixHandle, buffers.data(), static_cast<ULONG>(buffers.size()));
}

LONG TestStream::Event(ULONG status, PMCI_MIX_BUFFER buffer, ULONG flags) {
  return reinterpret_cast<TestStream*>(buffer->ulUserParm)->HandleEvent(status, buffer, flags);
}

LONG TestStream::HandleEvent(ULONG status, PMCI_MIX_BUFFER b, ULONG flags) {
  // Copied before anything else, as the refill and re-queueing below change the descriptor.
  StreamEvent ev{status, flags, b->ulBufferLength, ThreadId(), b->ulReserved1, b->ulReserved2, b->pBuffer, b->ulTime};
  {
    std::lock_guard<std::mutex> lock(m_);
    events_.push_back(ev);
  }
  // m_ is not held here, so onEvent may call Events or Close.
  if (onEvent) onEvent(ev);
  if (play_) {
    if (b->ulFlags & MIX_BUFFER_EOS) {
      // Closing comes before done_ is set, so a test that has seen WaitDone succeed also finds id
      // 0.
      if (closeAtEnd) Close();
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
      cv_.notify_all();
      return 1;
    }
    Refill(*b);
    setup.pmixWrite(setup.ulMixHandle, b, 1);
    return 1;
  }
  // Held through consume and the re-queueing: consume must not call Events or WaitDone, which lock
  // m_ too, and a test calling Events waits while consume runs.
  std::lock_guard<std::mutex> lock(m_);
  if (recorded_ >= records) return 0;  // buffers still queued after the last wanted one
  if (consume) consume(static_cast<const uint8_t*>(b->pBuffer), b->ulBufferLength);
  if (++recorded_ >= records) {
    done_ = true;
    cv_.notify_all();
    return 0;
  }
  // The length now says how much was recorded, perhaps less than a full buffer, so it is restored
  // before queueing.
  b->ulBufferLength = size_;
  setup.pmixRead(setup.ulMixHandle, b, 1);
  return 0;
}

// An end that came before the call is not missed, since done_ is tested first. Nothing resets
// done_, so one object serves one run.
bool TestStream::WaitDone(int ms) {
  std::unique_lock<std::mutex> lock(m_);
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done_; });
}

// Stops, frees the buffers, then closes; only the code of MCI_CLOSE is returned. With id cleared,
// a second call, such as the destructor's, returns 0 without sending anything.
ULONG TestStream::Close() {
  if (!id) return 0;
  USHORT closing = id;
  MCI_GENERIC_PARMS generic = {};
  const Mdm& mdm = Mdm::Get();
  mdm.send(closing, MCI_STOP, MCI_WAIT, &generic, 0);
  if (allocated_) {
    MCI_BUFFER_PARMS bp = {};
    bp.ulNumBuffers = static_cast<ULONG>(buffers.size());
    bp.pBufList = buffers.data();
    mdm.send(closing, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &bp, 0);
    allocated_ = false;
  }
  id = 0;
  return mdm.send(closing, MCI_CLOSE, MCI_WAIT, &generic, 0);
}

std::vector<StreamEvent> TestStream::Events() {
  std::lock_guard<std::mutex> lock(m_);
  return events_;
}

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "mmpm-" + std::to_string(getpid()) + "-" + name;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ULONG ThreadId() {
  PTIB tib = nullptr;
  DosGetInfoBlocks(&tib, nullptr);
  return tib && tib->tib_ptib2 ? tib->tib_ptib2->tib2_ultid : 0;
}

void SetDevices(const std::string& list) { setenv("SONILO_AUDIO_DEVICES", list.c_str(), 1); }

void SetTrace(const std::string& path) {
  if (path.empty()) {
    unsetenv("SONILO_AUDIO_TRACE");
  } else {
    setenv("SONILO_AUDIO_TRACE", path.c_str(), 1);
  }
}

std::vector<double> TraceTimes(const std::vector<std::string>& lines, const std::string& event) {
  std::vector<double> times;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    double t;
    unsigned dev;
    std::string ev;
    if (in >> t >> dev >> ev && ev == event) times.push_back(t);
  }
  return times;
}

StreamRun RunToEnd(TestStream& s) {
  StreamRun run;
  ULONG rc = s.Open();
  EXPECT_EQ(rc, 0u) << Mdm::Get().Text(rc);
  if (rc) return run;
  // The addresses exist only once Open has had the buffers allocated, and are noted in queueing
  // order.
  for (const MCI_MIX_BUFFER& b : s.buffers) run.queued.push_back(b.pBuffer);
  rc = s.Start();
  EXPECT_EQ(rc, 0u);
  const bool ended = rc == 0 && s.WaitDone(10000);
  EXPECT_TRUE(ended);
  run.events = s.Events();
  rc = s.Close();
  EXPECT_EQ(rc, 0u);
  run.ok = ended && rc == 0;
  return run;
}

// The position is shared, so copies of the returned function carry on from one another rather than
// each starting at 0. 1000 bytes with cb 400 give 400, 400, 200, then 0, which ends the stream.
std::function<ULONG(uint8_t*, ULONG)> PlayOnce(const std::vector<uint8_t>& data) {
  auto pos = std::make_shared<size_t>(0);
  return [&data, pos](uint8_t* p, ULONG cb) {
    ULONG n = static_cast<ULONG>(std::min<size_t>(cb, data.size() - *pos));
    std::copy_n(data.begin() + *pos, n, p);
    *pos += n;
    return n;
  };
}

std::vector<unsigned> TransferSizes(const std::string& trace) {
  std::vector<unsigned> sizes;
  for (const std::string& line : ReadLines(trace)) {
    std::istringstream in(line);
    double t;
    unsigned dev, n;
    std::string ev, buffers;
    if (in >> t >> dev >> ev >> buffers && ev == "transfer" && std::sscanf(buffers.c_str(), "buffers=%u", &n) == 1)
      sizes.push_back(n);
  }
  return sizes;
}

void ExpectRoundRobinCompletions(const std::vector<StreamEvent>& events, const std::vector<const void*>& queued,
                                 size_t count, ULONG size) {
  ASSERT_GE(events.size(), count);
  // 176.4 bytes per ms. With 4096-byte buffers the first completion is due at 23 ms (23.2 cut off)
  // and the second at 46 (46.4).
  const double bytesPerMs = 44100 * 4 / 1000.0;
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "completion " << i);
    EXPECT_EQ(events[i].buffer, queued[i % queued.size()]);
    EXPECT_EQ(events[i].length, size);
    EXPECT_EQ(events[i].time, static_cast<ULONG>((i + 1) * size / bytesPerMs));
  }
}

void TracedDeviceTest::SetUp() {
  out_ = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
  trace_ = out_ + ".trace";
  std::remove(out_.c_str());
  std::remove(trace_.c_str());
  SetTrace(trace_);
}

void TracedDeviceTest::TearDown() {
  SetTrace("");
  std::remove(out_.c_str());
  std::remove(trace_.c_str());
}
