// Whole-program tests of the control pipe: the levels a procedure reads,
// one pipe per instance, the "Rexx Error" message, and the FIFO's removal
// however the recording ends.
#include <gtest/gtest.h>

#include <ostream>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RexxChild.h"

namespace {

const int EXIT_ESC = 27;
const int EXIT_RUN_ERROR = 1000 & 0xFF;
const uint32_t FULL_SCALE = 32767;
const size_t BUFFER_BYTES = 8192;  // the mixer buffer of 44100 Hz stereo 16-bit

std::vector<std::string> Lines(const std::string& strText) {
  std::vector<std::string> v;
  std::istringstream in(strText);
  std::string str;
  while (std::getline(in, str)) v.push_back(str);
  return v;
}

std::string FirstLine(const std::string& strPath) {
  std::vector<std::string> v = Lines(ReadWholeFile(strPath));
  return v.empty() ? "" : v[0];
}

// One mixer buffer of stereo 16-bit samples whose largest magnitude is
// usPeak; the other samples stay below it.
std::string PeakBuffer(uint16_t usPeak, unsigned uSeed) {
  std::mt19937 gen(uSeed);
  std::vector<int16_t> v(BUFFER_BYTES / 2);
  for (int16_t& s : v) s = static_cast<int16_t>(static_cast<int>(gen() % usPeak) - usPeak / 2);
  v[gen() % v.size()] = static_cast<int16_t>(usPeak);
  return std::string(reinterpret_cast<const char*>(v.data()), BUFFER_BYTES);
}

// The level in promille that the record path reports for a peak.
uint32_t LevelOf(uint16_t usPeak) { return usPeak * 1000u / FULL_SCALE; }

TEST(RexxPipe, ProcedureReadsLinesThatFollowTheCapturedLevels) {
  RexxChild child;
  const uint16_t ausPeaks[] = {3277, 6554, 9831, 13107, 16384, 19661, 22938, 1000};
  std::vector<uint32_t> vCycle;
  std::string strCapture;
  unsigned uSeed = 1;
  for (uint16_t us : ausPeaks) {
    strCapture += PeakBuffer(us, uSeed++);
    vCycle.push_back(LevelOf(us));
  }
  WriteWholeFile(child.Path("levels.raw"), strCapture);
  child.WriteProc("log.rexx", kLogProc);
  child.Start({"/r", "/sp", "/ct:3", "/rexx:log.rexx", "take"},
              child.Env("sim:capture=" + child.Path("levels.raw") + ",loop=1,pace=real"));
  ASSERT_EQ(child.Wait(20), 0) << child.Stderr();

  std::vector<std::string> vLines = Lines(ReadWholeFile(child.Path("levels.txt")));
  // 3 s are 64 buffers; the first ones may pass before the procedure opened
  // the pipe.
  ASSERT_GE(vLines.size(), 40u) << child.Stderr();
  EXPECT_LE(vLines.size(), 66u);
  size_t iAt = vCycle.size();  // position in the cycle, unknown at first
  for (const std::string& strLine : vLines) {
    ASSERT_EQ(strLine.compare(0, 6, "Pegel "), 0) << strLine;
    const std::string strValue = strLine.substr(6);
    ASSERT_FALSE(strValue.empty());
    ASSERT_EQ(strValue.find_first_not_of("0123456789"), std::string::npos) << strLine;
    const uint32_t ul = static_cast<uint32_t>(std::stoul(strValue));
    if (iAt == vCycle.size()) {
      for (iAt = 0; iAt < vCycle.size() && vCycle[iAt] != ul; ++iAt) {
      }
      ASSERT_LT(iAt, vCycle.size()) << "level " << ul << " was never captured";
    } else {
      iAt = (iAt + 1) % vCycle.size();
      ASSERT_EQ(ul, vCycle[iAt]) << "a line out of order or lost";
    }
  }
  EXPECT_TRUE(child.Fifos().empty());
}

TEST(RexxPipe, ProcedureGetsThePathOfItsFifo) {
  RexxChild child;
  child.WriteProc("log.rexx", kLogProc);
  child.Start({"/r", "/sp", "/ct:2", "/rexx:log.rexx", "take"},
              child.Env("sim:capture=sine:440,pace=real"));
  ASSERT_TRUE(child.WaitForFile(child.Path("arg.txt"), 10)) << child.Stderr();
  const std::string strPipe = FirstLine(child.Path("arg.txt"));
  const std::string strPrefix = child.PipeDir() + "/Sonilo";
  ASSERT_EQ(strPipe.compare(0, strPrefix.size(), strPrefix), 0) << strPipe;
  EXPECT_EQ(strPipe.find_first_not_of("0123456789", strPrefix.size()), std::string::npos);
  EXPECT_TRUE(IsFifo(strPipe));
  struct stat st;
  ASSERT_EQ(lstat(strPipe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(child.PipeDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  EXPECT_FALSE(IsFifo(strPipe));
}

TEST(RexxPipe, TwoRecordingsAtOnceUseTwoPipes) {
  RexxChild first;
  RexxChild second;
  const std::vector<std::string> vEnv = first.Env("sim:capture=sine:440,pace=real");
  for (RexxChild* p : {&first, &second}) {
    p->WriteProc("log.rexx", kLogProc);
    p->Start({"/r", "/sp", "/ct:3", "/rexx:log.rexx", "take"}, vEnv);  // one pipe directory
  }
  ASSERT_TRUE(first.WaitForFile(first.Path("arg.txt"), 10)) << first.Stderr();
  ASSERT_TRUE(second.WaitForFile(second.Path("arg.txt"), 10)) << second.Stderr();
  const std::string strFirst = FirstLine(first.Path("arg.txt"));
  const std::string strSecond = FirstLine(second.Path("arg.txt"));
  EXPECT_NE(strFirst, strSecond);
  EXPECT_TRUE(IsFifo(strFirst));
  EXPECT_TRUE(IsFifo(strSecond));
  EXPECT_EQ(first.Wait(20), 0) << first.Stderr();
  EXPECT_EQ(second.Wait(20), 0) << second.Stderr();
  for (RexxChild* p : {&first, &second}) {
    std::vector<std::string> vLines = Lines(ReadWholeFile(p->Path("levels.txt")));
    EXPECT_GE(vLines.size(), 30u);
    for (const std::string& str : vLines) EXPECT_EQ(str, "Pegel 499");  // a sine at half scale
  }
  EXPECT_TRUE(first.Fifos().empty());
}

// Nested calls recurse in the interpreter: its thread has the stack of a
// main thread, so that a deep procedure neither fails nor takes the
// recording with it.
TEST(RexxPipe, DeeplyNestedProcedureRuns) {
  RexxChild child;
  child.WriteProc("deep.rexx",
                  "n = f(5000)\ncall lineout 'deep.txt', n\ncall lineout 'deep.txt'\nreturn 0\n"
                  "f: procedure\n  parse arg k\n  if k = 0 then return 0\n  return 1 + f(k - 1)\n");
  child.Start({"/r", "/ct:1", "/rexx:deep.rexx", "take"}, child.Env("sim:capture=counter,pace=real"));
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  EXPECT_EQ(FirstLine(child.Path("deep.txt")), "5000");
  EXPECT_TRUE(ReadWholeFile(child.Path("take.wav")).substr(44) == CounterBytes(0, 176400));
}

struct ErrorCase {
  const char* pszProc;
  const char* pszMessage;  // null: no message
};

void PrintTo(const ErrorCase& c, std::ostream* pos) { *pos << c.pszProc; }

class RexxResult : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RexxResult, NonZeroResultGivesTheOneMessage) {
  RexxChild child;
  child.WriteProc("p.rexx", std::string(GetParam().pszProc) + "\n");
  child.Start({"/r", "/ct:1", "/rexx:p.rexx", "take"}, child.Env("sim:capture=counter,pace=real"));
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  const std::string strErr = child.Stderr();
  if (GetParam().pszMessage) {
    const std::string strMessage = GetParam().pszMessage;
    const size_t i = strErr.find(strMessage);
    ASSERT_NE(i, std::string::npos) << strErr;
    // No line end of its own; nothing but the message from this run.
    EXPECT_EQ(strErr.find("Rexx Error", i + 1), std::string::npos) << strErr;
    const char chNext = i + strMessage.size() < strErr.size() ? strErr[i + strMessage.size()] : 0;
    EXPECT_FALSE(chNext >= '0' && chNext <= '9') << strErr;
  } else {
    EXPECT_EQ(strErr.find("Rexx Error"), std::string::npos) << strErr;
  }
  // The recording itself is not affected.
  EXPECT_EQ(ReadWholeFile(child.Path("take.wav")).size(), 44u + 176400u);
}

INSTANTIATE_TEST_SUITE_P(
    Results, RexxResult,
    ::testing::Values(ErrorCase{"return 5", "Rexx Error 5"}, ErrorCase{"exit 0", nullptr},
                      ErrorCase{"return ''", nullptr}, ErrorCase{"return 'x1F'", "Rexx Error 31"},
                      ErrorCase{"say 'a' + 1", "Rexx Error -41"}));

// However the recording ends, the FIFO is gone afterwards.
struct EndCase {
  const char* pszName;
  int iSignal;     // 0: the run ends by itself
  bool fBadDevice; // the device cannot be opened: the run stage fails
  int iExit;
};

void PrintTo(const EndCase& c, std::ostream* pos) { *pos << c.pszName; }

class RexxFifoEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(RexxFifoEnd, FifoIsRemoved) {
  const EndCase& c = GetParam();
  RexxChild child;
  child.WriteProc("log.rexx", kLogProc);
  std::vector<std::string> vArgs = {"/r", "/sp", "/rexx:log.rexx", "take"};
  if (c.fBadDevice) vArgs.insert(vArgs.begin(), "/st:" + ClockIn(6));  // opens after about 3 s
  if (!c.fBadDevice && c.iSignal == 0) vArgs.insert(vArgs.begin(), "/ct:2");
  const std::string strDevice = c.fBadDevice ? "sim:capture=" + child.Path("missing.raw")
                                             : std::string("sim:capture=sine:440,pace=real");
  child.Start(vArgs, child.Env(strDevice));
  ASSERT_TRUE(child.WaitForFile(child.Path("arg.txt"), 10)) << child.Stderr();
  const std::string strPipe = FirstLine(child.Path("arg.txt"));
  EXPECT_TRUE(IsFifo(strPipe));
  if (c.iSignal) child.Signal(c.iSignal);
  EXPECT_EQ(child.Wait(20), c.iExit) << child.Stderr();
  EXPECT_FALSE(IsFifo(strPipe));
  EXPECT_TRUE(child.Fifos().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, RexxFifoEnd,
                         ::testing::Values(EndCase{"Duration", 0, false, 0},
                                           EndCase{"Sigterm", SIGTERM, false, EXIT_ESC},
                                           EndCase{"Sigint", SIGINT, false, EXIT_ESC},
                                           EndCase{"Sighup", SIGHUP, false, EXIT_ESC},
                                           EndCase{"DeviceError", 0, true, EXIT_RUN_ERROR}),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return i.param.pszName; });

}  // namespace
