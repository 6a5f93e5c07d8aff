// Which of the running program's threads are at real-time scheduling: only
// the ones that move audio (the mixer's thread, and the ring's writer when
// recording); main, keyboard, clock and the rest stay at SCHED_OTHER. Builds
// without real time (the sanitizers) have none at all.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlayFiles.h"
#include "RecordChild.h"

namespace {

// The scheduling policy of each thread of the process, from field 41 of
// /proc/PID/task/TID/stat (behind the command name in parentheses).
std::vector<int> ThreadPolicies(int iPid) {
  std::vector<int> v;
  const std::string strTasks = "/proc/" + std::to_string(iPid) + "/task";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(strTasks, ec)) {
    std::ifstream in(e.path() / "stat");
    std::string strStat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t iParen = strStat.rfind(')');
    if (iParen == std::string::npos) continue;
    std::istringstream fields(strStat.substr(iParen + 2));
    std::string strField;
    // Field 3 (state) comes first here; the policy is field 41.
    for (int i = 3; i <= 41 && fields >> strField; ++i) {
      if (i == 41) v.push_back(std::stoi(strField));
    }
  }
  return v;
}

int CountFifo(const std::vector<int>& v) {
  int c = 0;
  for (int i : v) c += i == SCHED_FIFO;
  return c;
}

#if SONILO_REALTIME_BUILD
// Whether this user may give a thread SCHED_FIFO at all.
bool MayRunRealTime() {
  rlimit rl{};
  return geteuid() == 0 || (getrlimit(RLIMIT_RTPRIO, &rl) == 0 && rl.rlim_cur > 0);
}
#endif

// The most real-time threads seen while the run goes on (looked at every
// 50 ms for a second once the device has started), and how many threads the
// process had then.
struct Seen {
  int cFifo = 0;
  size_t cThreads = 0;
};

Seen WatchThreads(const RecordChild& child) {
  Seen s;
  for (int i = 0; i < 20; ++i) {
    std::vector<int> v = ThreadPolicies(child.Pid());
    if (CountFifo(v) > s.cFifo) s.cFifo = CountFifo(v);
    if (v.size() > s.cThreads) s.cThreads = v.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return s;
}

struct PolicyCase {
  const char* pszName;
  bool fRecord;
  int cAudioThreads;  // mixer, and the writer when recording
};

class ThreadPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(ThreadPolicy, OnlyTheAudioThreadsRunRealTime) {
  const PolicyCase& c = GetParam();
  RecordChild child;
  if (c.fRecord) {
    child.Start({"/r", "/ct:3", "take"}, {"SONILO_AUDIO_DEVICES=sim:pace=real,capture=counter"});
  } else {
    WriteWholeFile(child.Path("a.wav"), Wav(8, 8000, 1, Pattern(24000, 7)));
    child.Start({"a.wav"}, {"SONILO_AUDIO_DEVICES=sim:pace=real,play=" + child.Path("out.raw")});
  }
  ASSERT_TRUE(child.WaitForTrace("start", 10)) << child.Stderr();
  const Seen s = WatchThreads(child);
  child.Signal(SIGTERM);
  child.Wait(20);
  // Main, mixer and more: the count shows the look reached the threads.
  EXPECT_GE(s.cThreads, 3u);
#if SONILO_REALTIME_BUILD
  if (!MayRunRealTime()) {
    EXPECT_EQ(s.cFifo, 0);
    GTEST_SKIP() << "this user may not use SCHED_FIFO: every thread runs at SCHED_OTHER";
  }
  EXPECT_EQ(s.cFifo, c.cAudioThreads) << "of " << s.cThreads << " threads";
#else
  EXPECT_EQ(s.cFifo, 0) << "a build without real time";
#endif
}

INSTANTIATE_TEST_SUITE_P(Runs, ThreadPolicy,
                         testing::Values(PolicyCase{"recording", true, 2},
                                         PolicyCase{"playing", false, 1}),
                         [](const testing::TestParamInfo<PolicyCase>& i) {
                           return std::string(i.param.pszName);
                         });

}  // namespace
