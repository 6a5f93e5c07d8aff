// Files of one format in a list share one device stream: the built program
// on the simulated device (fast and paced) and on ALSA's file plugin. The
// second file's first byte follows the first file's last one (no silence,
// no drain, no second open); a file of another format opens the device anew.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PlayFiles.h"
#include "RecordChild.h"

namespace {

size_t CountOf(const std::string& strText, const std::string& strWord) {
  size_t c = 0;
  for (size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1)) ++c;
  return c;
}

// A FIFO in place of the simulated device's play file: every open of the
// device writes into it (a plain file would start afresh at each open), and
// a reader thread keeps all that comes, in order.
class PlayFifo {
 public:
  explicit PlayFifo(const std::string& strPath) : strPath_(strPath) {
    fOk_ = mkfifo(strPath_.c_str(), 0600) == 0;
    if (fOk_) reader_ = std::thread([this] { Read(); });
  }
  ~PlayFifo() { Stop(); }
  bool Ok() const { return fOk_; }
  // Once the program has ended: all it wrote.
  std::string Stop() {
    if (!reader_.joinable()) return strData_;
    fStop_ = true;
    // The reader may wait in its open: an open for writing ends that wait.
    for (int i = 0; i < 500 && !fDone_; ++i) {
      const int fd = open(strPath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader_.join();
    return strData_;
  }

 private:
  void Read() {
    while (!fStop_) {
      const int fd = open(strPath_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        break;
      }
      char ach[65536];
      for (;;) {
        const ssize_t n = read(fd, ach, sizeof ach);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        strData_.append(ach, static_cast<size_t>(n));
      }
      close(fd);
    }
    fDone_ = true;
  }

  std::string strPath_;
  bool fOk_ = false;
  std::atomic<bool> fStop_{false};
  std::atomic<bool> fDone_{false};
  std::string strData_;
  std::thread reader_;
};

struct File {
  std::string strName;
  uint32_t ulRate;
  uint32_t ulChannels;
  std::string strData;
};

// 8000 Hz mono plays in buffers of 256 bytes, 11025 Hz stereo in buffers of
// 2048: none of these sizes is a whole number of buffers.
const std::vector<File>& Files() {
  static const std::vector<File> v = {{"a.wav", 8000, 1, Pattern(6000, 1)},
                                      {"b.wav", 8000, 1, Pattern(4000, 2)},
                                      {"c.wav", 11025, 2, Pattern(8000, 3)},
                                      {"s.wav", 8000, 1, Pattern(300, 4)},  // shorter than the queue
                                      {"e.wav", 8000, 1, ""}};
  return v;
}

const File& Named(const std::string& strName) {
  for (const File& f : Files())
    if (f.strName == strName) return f;
  return Files()[0];
}

void WriteFiles(const RecordChild& child) {
  for (const File& f : Files()) WriteWholeFile(child.Path(f.strName), Wav(16, f.ulRate, f.ulChannels, f.strData));
  WriteWholeFile(child.Path("bad.wav"), "RIFF junk, no wave file at all");
}

// What the device must have received: the files' bytes one after the other,
// and behind the last one only silence, less than one of its buffers.
void ExpectBytesInOrder(const std::string& strPlayed, const std::vector<std::string>& vNames,
                        const std::string& strWhat) {
  std::string strWant;
  for (const std::string& strName : vNames)
    if (strName != "bad.wav") strWant += Named(strName).strData;
  ASSERT_GE(strPlayed.size(), strWant.size()) << strWhat;
  EXPECT_TRUE(strPlayed.compare(0, strWant.size(), strWant) == 0)
      << strWhat << ": the files' bytes are not back to back";
  const std::string strRest = strPlayed.substr(strWant.size());
  EXPECT_EQ(strRest, std::string(strRest.size(), '\0')) << strWhat;
  EXPECT_LT(strRest.size(), 2048u) << strWhat;
}

// The runs of the simulated device, fast: how often the device opens, and
// the bytes of every file in order.
TEST(PlayGapless, OneFormatSharesOneStreamAnotherOpensAnew) {
  const struct {
    std::vector<std::string> vNames;
    size_t cOpens;
    int iStatus;
    std::string strOption = "/bufcnt:4";  // the default
  } cases[] = {
      {{"a.wav", "b.wav", "c.wav"}, 2, 0},
      {{"a.wav", "b.wav", "c.wav"}, 2, 0, "/bufcnt:1"},
      {{"a.wav", "s.wav", "b.wav", "c.wav"}, 2, 0, "/bufcnt:7"},
      {{"a.wav", "bad.wav", "b.wav", "c.wav"}, 2, 232},  // a bad file between keeps the stream
      {{"a.wav", "b.wav", "bad.wav"}, 1, 232},  // the held stream plays out at the run's end
      {{"a.wav", "c.wav", "b.wav"}, 3, 0},
      {{"a.wav", "b.wav", "a.wav", "b.wav"}, 1, 0},
      {{"a.wav", "s.wav", "e.wav", "s.wav", "b.wav"}, 1, 0},
  };
  for (const auto& c : cases) {
    RecordChild child;
    WriteFiles(child);
    PlayFifo fifo(child.Path("play.fifo"));
    ASSERT_TRUE(fifo.Ok());
    std::vector<std::string> vArgs = {"--quiet", c.strOption};
    std::string strWhat = c.strOption + " ";
    for (const std::string& strName : c.vNames) {
      vArgs.push_back(child.Path(strName));
      strWhat += strName + " ";
    }
    child.Start(vArgs, {"SONILO_AUDIO_DEVICES=sim:play=" + child.Path("play.fifo") + ",pace=fast"});
    EXPECT_EQ(child.Wait(30), c.iStatus) << strWhat << child.Stderr();
    const std::string strPlayed = fifo.Stop();
    const std::string strTrace = child.Trace();
    EXPECT_EQ(CountOf(strTrace, " open index="), c.cOpens) << strWhat << strTrace;
    EXPECT_EQ(CountOf(strTrace, " close"), c.cOpens) << strWhat << strTrace;
    // One stream per open: it starts once and ends once (no drain between
    // the files it carries).
    EXPECT_EQ(CountOf(strTrace, " start\n"), c.cOpens) << strWhat << strTrace;
    EXPECT_EQ(CountOf(strTrace, " end\n"), c.cOpens) << strWhat << strTrace;
    ExpectBytesInOrder(strPlayed, c.vNames, strWhat);
  }
}

// Paced as a sound card plays, 44100 Hz stereo with the default queue of
// 186 ms: the second file comes before the device has run dry.
TEST(PlayGapless, PacedTheNextFileComesWithoutAnUnderrun) {
  RecordChild child;
  const std::string strA = Pattern(4 * 26460 + 52, 5);  // 0.6 s
  const std::string strB = Pattern(2 * 26460 + 8, 6);
  WriteWholeFile(child.Path("p.wav"), Wav(16, 44100, 2, strA));
  WriteWholeFile(child.Path("q.wav"), Wav(16, 44100, 2, strB));
  child.Start({"--quiet", child.Path("p.wav"), child.Path("q.wav")},
              {"SONILO_AUDIO_DEVICES=sim:play=" + child.Path("out.raw")});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strTrace = child.Trace();
  EXPECT_EQ(CountOf(strTrace, " open index="), 1u) << strTrace;
  EXPECT_EQ(CountOf(strTrace, " underrun"), 0u) << strTrace;
  const std::string strPlayed = ReadWholeFile(child.Path("out.raw"));
  ASSERT_GE(strPlayed.size(), strA.size() + strB.size());
  EXPECT_TRUE(strPlayed.compare(0, strA.size() + strB.size(), strA + strB) == 0)
      << "the files' bytes are not back to back";
  EXPECT_EQ(strPlayed.substr(strA.size() + strB.size()),
            std::string(strPlayed.size() - strA.size() - strB.size(), '\0'));
}

// ALSA's file plugin (one file over every open): a and b back to back, c
// after them from its own open.
TEST(PlayGapless, AlsaFilePluginGetsTheFilesBackToBack) {
  RecordChild child;
  WriteFiles(child);
  child.Start({"--quiet", "--device=test_append:" + child.Path("out.raw"), child.Path("a.wav"),
               child.Path("b.wav"), child.Path("c.wav")},
              {"ALSA_CONFIG_PATH=" SONILO_ASOUND_TEST_CONF});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strTrace = child.Trace();
  EXPECT_EQ(CountOf(strTrace, " open index="), 2u) << strTrace;
  ExpectBytesInOrder(ReadWholeFile(child.Path("out.raw")), {"a.wav", "b.wav", "c.wav"}, "alsa");
}

}  // namespace
