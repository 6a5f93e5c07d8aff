// A fault on any thread of a running recording, the mixer's and the
// layer's own among them (they run no guarded code while they wait), ends
// the program with one trap report and exit code 3.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ExcReport.h"
#include "RecordChild.h"

namespace fs = std::filesystem;

namespace {

std::vector<long> ThreadIds(int iPid) {
  std::vector<long> v;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(iPid) + "/task"))
    v.push_back(std::stol(e.path().filename().string()));
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<fs::path> Reports(const std::string& strDir) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(strDir, ec))
    if (e.path().extension() == ".EXC") v.push_back(e.path());
  return v;
}

TEST(ThreadFault, EveryThreadOfARunEndsWithOneTrapReport) {
  // How many threads a recording runs with (the main thread first).
  size_t cThreads = 0;
  {
    RecordChild probe;
    probe.Start({"/r", "take"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=real"});
    ASSERT_TRUE(probe.WaitForTrace("start", 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cThreads = ThreadIds(probe.Pid()).size();
  }
  ASSERT_GE(cThreads, 4u);
  // Under ThreadSanitizer the first thread after the main one is the tool's
  // own (started before the program's first thread), which runs none of
  // the program's code and none of its fault handling.
#if defined(__SANITIZE_THREAD__)
  const size_t kFirst = 2;
#else
  const size_t kFirst = 1;
#endif
  for (size_t k = kFirst; k < cThreads; ++k) {
    SCOPED_TRACE("thread " + std::to_string(k));
    RecordChild child;
    // The report goes into the user's state directory: the test's own.
    const std::string strState = child.Path("state");
    child.Start({"/r", "take"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=real",
                                 "XDG_STATE_HOME=" + strState});
    ASSERT_TRUE(child.WaitForTrace("start", 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<long> vTids = ThreadIds(child.Pid());
    if (k >= vTids.size()) continue;
    ASSERT_EQ(syscall(SYS_tgkill, child.Pid(), vTids[k], SIGSEGV), 0);
    EXPECT_EQ(child.Wait(20), 3) << child.Stderr();
    std::vector<fs::path> v = Reports(strState + "/sonilo");
    ASSERT_EQ(v.size(), 1u);
    exc::Report r;
    std::string strError;
    ASSERT_TRUE(exc::ParseFile(v[0].string(), &r, &strError)) << strError;
    EXPECT_EQ(r.ulException, 0xC0000005u);
    EXPECT_NE(r.ulTid, 1u);
    EXPECT_FALSE(r.guardName.empty());
  }
}

}  // namespace
