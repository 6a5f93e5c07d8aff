// Procedures that do not play along: one that holds the pipe open and never
// reads costs the recording no frame, and one that never ends does not keep
// the program from ending.
#include <gtest/gtest.h>
#include <sched.h>

#include <ostream>

#include <chrono>
#include <string>

#include "RexxChild.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string DataOf(const std::string& strWav) { return strWav.size() > 44 ? strWav.substr(44) : ""; }

// Opens the pipe, says so, and then reads nothing for 30 seconds.
const char kHoldProc[] =
    "parse arg pipe\n"
    "call stream pipe, 'c', 'open read'\n"
    "call lineout 'connected.txt', 'yes'\n"
    "call lineout 'connected.txt'\n"
    "call time 'R'\n"
    "do while time('E') < 30\n"
    "  nop\n"
    "end\n"
    "return 0\n";

TEST(RexxEnd, ProcedureThatNeverReadsCostsNoFrame) {
  RexxChild child;
  child.WriteProc("hold.rexx", kHoldProc);
  // 600 s of 8000 Hz 8-bit mono as fast as the device delivers: 18750
  // buffers of 256 bytes, a level line for each, three times what the pipe
  // holds. The start time gives the procedure time to open the pipe first.
  child.Start({"/r", "/f:8000", "/8", "/m", "/sp", "/st:" + ClockIn(4), "/ct:600",
               "/rexx:hold.rexx", "hold"},
              child.Env("sim:capture=counter,pace=fast"));
  ASSERT_TRUE(child.WaitForFile(child.Path("connected.txt"), 10)) << child.Stderr();
  EXPECT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strData = DataOf(ReadWholeFile(child.Path("hold.wav")));
  EXPECT_EQ(strData.size(), 4800000u);
  EXPECT_TRUE(strData == CounterBytes(0, 4800000)) << "the recording lost or repeated data";
  EXPECT_TRUE(child.Fifos().empty());
}

struct StuckCase {
  const char* pszName;
  const char* pszProc;
  bool fOneCore = false;  // the child may run on one processor only
};

// Holds the calling thread (and so a child started meanwhile, which inherits
// it) on the first processor it may use; puts the old set back at the end.
class OneCore {
 public:
  explicit OneCore(bool fHold) {
    fHeld = fHold && sched_getaffinity(0, sizeof(old), &old) == 0;
    if (!fHeld) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &old)) {
        CPU_SET(i, &one);
        break;
      }
    }
    fHeld = sched_setaffinity(0, sizeof(one), &one) == 0;
  }
  ~OneCore() {
    if (fHeld) sched_setaffinity(0, sizeof(old), &old);
  }
  bool Held() const { return fHeld; }

 private:
  cpu_set_t old;
  bool fHeld = false;
};

void PrintTo(const StuckCase& c, std::ostream* pos) { *pos << c.pszName; }

class RexxStuck : public ::testing::TestWithParam<StuckCase> {};

TEST_P(RexxStuck, ProgramEndsAnyway) {
  RexxChild child;
  child.WriteProc("stuck.rexx", GetParam().pszProc);
  const Clock::time_point t0 = Clock::now();
  {
    // A procedure that spins on the only processor must not starve the
    // recording's own threads.
    OneCore core(GetParam().fOneCore);
    ASSERT_EQ(core.Held(), GetParam().fOneCore);
    child.Start({"/r", "/sp", "/ct:1", "/rexx:stuck.rexx", "take"},
                child.Env("sim:capture=counter,pace=real"));
  }
  EXPECT_EQ(child.Wait(30), 0) << child.Stderr();
  const double dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // One second of recording and a bounded wait for the procedure.
  EXPECT_LT(dSeconds, 6.0);
  EXPECT_GT(dSeconds, 0.9);
  EXPECT_TRUE(DataOf(ReadWholeFile(child.Path("take.wav"))) == CounterBytes(0, 176400));
  EXPECT_TRUE(child.Fifos().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, RexxStuck,
    ::testing::Values(StuckCase{"LoopsForever", "do forever\n  nop\nend\n"},
                      StuckCase{"LoopsWithoutReading", "parse arg p\ncall stream p, 'c', 'open read'\n"
                                                       "do forever\n  nop\nend\n"},
                      StuckCase{"WaitsInACommand", "'sleep 8'\nreturn 0\n"},
                      StuckCase{"ReadsAfterTheEnd",
                                "parse arg p\ndo forever\n  l = linein(p)\nend\n"},
                      StuckCase{"LoopsForeverOnOneCore", "do forever\n  nop\nend\n", true}),
    [](const ::testing::TestParamInfo<StuckCase>& i) { return i.param.pszName; });

}  // namespace
