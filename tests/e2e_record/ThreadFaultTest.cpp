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
  for (const auto& e : fs::directory_iterator(strDir))
    if (e.path().extension() == ".EXC") v.push_back(e.path());
  return v;
}

// The program beside its multimedia libraries, under a link in the test's
// directory: the report is written beside the program as argv[0] names it.
void LinkProgram(RecordChild& child) {
  const fs::path bin = fs::path(SONILO_BIN).parent_path();
  fs::create_symlink(SONILO_BIN, child.Path("sonilo"));
  for (const char* psz : {"MDM.so", "MCIAPI.so"}) fs::create_symlink(bin / psz, child.Path(psz));
  child.SetProgram(child.Path("sonilo"));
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
  for (size_t k = 1; k < cThreads; ++k) {
    SCOPED_TRACE("thread " + std::to_string(k));
    RecordChild child;
    LinkProgram(child);
    child.Start({"/r", "take"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=real"});
    ASSERT_TRUE(child.WaitForTrace("start", 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<long> vTids = ThreadIds(child.Pid());
    if (k >= vTids.size()) continue;
    ASSERT_EQ(syscall(SYS_tgkill, child.Pid(), vTids[k], SIGSEGV), 0);
    EXPECT_EQ(child.Wait(20), 3) << child.Stderr();
    std::vector<fs::path> v = Reports(child.Dir());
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
