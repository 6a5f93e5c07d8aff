// A fault on any thread of a running recording, the mixer's and the
// layer's own among them (they run no guarded code while they wait), ends
// the program with one trap report and exit code 3, and the recording's
// header then counts every frame that reached the file.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ExcReport.h"
#include "RecordChild.h"
#include "WavFields.h"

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

// The recording's file, whatever case its name was given.
std::string Recording(const std::string& strDir) {
  for (const auto& e : fs::directory_iterator(strDir)) {
    std::string strExt = e.path().extension().string();
    for (char& ch : strExt) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (strExt == ".wav") return e.path().string();
  }
  return strDir + "/take.wav";
}

TEST(ThreadFault, EveryThreadOfARunEndsWithOneTrapReportAndAWholeHeader) {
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
    // Faulted before the first refresh of the header (1 s): only the fault
    // handling can have brought its sizes up to the data.
    const std::string strWav = ReadWholeFile(Recording(child.Dir()));
    const WavFields w = ParseWav(strWav);
    ASSERT_TRUE(w.fValid) << strWav.size();
    ASSERT_GT(strWav.size(), 44u + 4096u);
    EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
    EXPECT_EQ(w.ulRiffSize, strWav.size() - 8);
  }
}

}  // namespace
