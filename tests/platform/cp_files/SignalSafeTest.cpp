// The calls that the trap report makes from a fault handler answer there
// too: in a signal handler on the alternate signal stack.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cstring>
#include <vector>

#include "os2cp.h"

namespace {

// Carries the results out of the handler. The expectations run after it has returned, since
// gtest's macros are not async-signal-safe.
struct Answers {
  APIRET rcMem, rcSys, rcTime, rcMod;
  ULONG cbMem, flMem;
  ULONG aSys[23];
  DATETIME dt;
  HMODULE hMod;
  ULONG obj, off;
  char szName[261];
  // Used twice: first as the static address to query, then for the flags of the alternate stack's
  // page.
  int local;
};

Answers g_answers;

void Handler(int) {
  Answers& a = g_answers;
  a.rcMem = DosQueryMem(&a.local, &a.cbMem, &a.flMem);
  a.rcSys = DosQuerySysInfo(1, 23, a.aSys, sizeof a.aSys);
  a.rcTime = DosGetDateTime(&a.dt);
  // The handler's own address lies in the test program, so the module found must be that program.
  a.rcMod = DosQueryModFromEIP(&a.hMod, &a.obj, sizeof a.szName, a.szName, &a.off,
                               reinterpret_cast<ULONG_PTR>(&Handler));
  // A local variable lies on the stack the handler runs on, here the alternate one. If the query
  // fails, local keeps its 0xEE fill.
  volatile int onAltStack = 0;
  ULONG cb = 0, fl = 0;
  if (DosQueryMem(const_cast<int*>(&onAltStack), &cb, &fl) == NO_ERROR) a.local = static_cast<int>(fl);
}

TEST(SignalHandler, TrapReportCallsAnswerOnTheAlternateStack) {
  std::vector<char> altStack(256 * 1024);
  stack_t ss = {}, old = {};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  ASSERT_EQ(0, sigaltstack(&ss, &old));
  struct sigaction sa = {}, saOld = {};
  sa.sa_handler = Handler;
  // Without SA_ONSTACK the handler would run on the normal stack and the alternate one would go
  // untested.
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(0, sigaction(SIGUSR2, &sa, &saOld));
  // A field that the handler never writes must not read as 0, which would pass for NO_ERROR.
  memset(&g_answers, 0xEE, sizeof g_answers);
  // raise returns only after the handler has run, so the answers are complete when read below.
  raise(SIGUSR2);
  sigaction(SIGUSR2, &saOld, nullptr);
  // The old stack goes back before altStack is freed at the end of the test.
  sigaltstack(&old, nullptr);

  const Answers& a = g_answers;
  EXPECT_EQ(NO_ERROR, a.rcMem);
  EXPECT_TRUE(a.flMem & PAG_COMMIT);
  EXPECT_TRUE(a.flMem & PAG_WRITE);
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_WRITE), a.local & ~PAG_BASE);  // the alternate stack
  EXPECT_EQ(NO_ERROR, a.rcSys);
  EXPECT_EQ(260u, a.aSys[0]);
  EXPECT_EQ(NO_ERROR, a.rcTime);
  time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  EXPECT_EQ(tm.tm_year + 1900, +a.dt.year);
  // tm_gmtoff is seconds east, the field minutes west: an offset of 3600 gives -60.
  EXPECT_EQ(static_cast<SHORT>(-tm.tm_gmtoff / 60), +a.dt.timezone);
  EXPECT_EQ(NO_ERROR, a.rcMod);
  EXPECT_EQ(2u, a.hMod);  // the test program
  EXPECT_NE(nullptr, strstr(a.szName, "test_"));
}

}  // namespace
