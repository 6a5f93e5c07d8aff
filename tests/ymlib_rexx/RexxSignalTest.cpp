// The interrupt signals stay with the layer while a procedure runs and after
// it ended, though the interpreter takes them when it starts one.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ProcDir.h"
#include "Rexx.h"
#include "os2cp.h"

namespace {

using namespace std::chrono_literals;

std::atomic<ULONG> g_ulSignal{0};
std::atomic<int> g_cSignals{0};

void RecordInterrupt(ULONG ulSignal) {
  g_ulSignal = ulSignal;
  ++g_cSignals;
}

bool WaitForSignals(int c) {
  for (int i = 0; i < 200 && g_cSignals.load() < c; ++i) std::this_thread::sleep_for(10ms);
  return g_cSignals.load() >= c;
}

// The interpreter installs its own SIGINT, SIGTERM and SIGHUP handlers when
// it starts a procedure; the bridge gives them back to the layer, both while
// the procedure runs and after it ended.
TEST(RexxSignals, StayWithTheLayerDuringAndAfterAProcedure) {
  ASSERT_EQ(DosSetInterruptRoutine(&RecordInterrupt), NO_ERROR);
  g_cSignals = 0;
  ProcDir dir;
  const std::string path = dir.Write(
      "sig.rexx",
      "parse arg pid\ndo i = 1 to 10\n  nop\nend\n'kill -TERM' pid\ndo i = 1 to 20000\n  nop\nend\n"
      "return 6\n");
  const std::string strPid = std::to_string(getpid());
  LONG l = 0;
  std::thread th([&] { l = YmRexxRun(path.c_str(), strPid.c_str(), -1); });  // see RexxRunTest
  th.join();
  EXPECT_EQ(l, 6);
  EXPECT_TRUE(WaitForSignals(1));
  EXPECT_EQ(g_ulSignal.load(), static_cast<ULONG>(XCPT_SIGNAL_KILLPROC));

  raise(SIGINT);
  EXPECT_TRUE(WaitForSignals(2));
  EXPECT_EQ(g_ulSignal.load(), static_cast<ULONG>(XCPT_SIGNAL_INTR));
  DosSetInterruptRoutine(nullptr);
}

}  // namespace
