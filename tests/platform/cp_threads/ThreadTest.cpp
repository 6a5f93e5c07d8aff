// Thread IDs, DosWaitThread answers, thread ends by return and by DosExit.
#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <set>
#include <vector>

#include "CpTestUtil.h"
#include "os2cp.h"

namespace {

using cptest::CDestructorMark;
using cptest::CEventLog;
using cptest::CHandler;

// A thread that waits until its event is posted.
void WaitForEvent(ULONG_PTR ul) { DosWaitEventSem(HEV(ul), SEM_INDEFINITE_WAIT); }

TID MyTid() {
  PTIB ptib = nullptr;
  DosGetInfoBlocks(&ptib, nullptr);
  return ptib->tib_ptib2->tib2_ultid;
}

TEST(Thread, MainThreadIsOne) { EXPECT_EQ(MyTid(), 1u); }

// Starts five threads that wait on one event, lets them all end, and checks that the next thread
// takes an ID no higher than the lowest one freed.
TEST(Thread, IdsAreSmallLowestFreeAndReused) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  std::vector<TID> tids(5);
  for (TID& tid : tids) ASSERT_EQ(DosCreateThread(&tid, WaitForEvent, hev, 0, 8192), NO_ERROR);
  // The set serves twice: its size shows duplicates, and its order puts the lowest ID first.
  std::set<TID> unique(tids.begin(), tids.end());
  EXPECT_EQ(unique.size(), tids.size());
  for (TID tid : tids) {
    // ID 1 belongs to the main thread.
    EXPECT_GE(tid, 2u);
    EXPECT_LT(tid, 64u);  // small: the lowest free ones, not kernel IDs
  }
  // End them all; the next thread gets the lowest of the freed IDs.
  const TID tidLowest = *unique.begin();
  ASSERT_EQ(DosPostEventSem(hev), NO_ERROR);
  // An ID is free only when its thread is gone, so all five are awaited before the next thread is
  // created.
  for (TID tid : tids) EXPECT_EQ(cptest::WaitGone(tid), NO_ERROR);
  TID tidNew = 0;
  ULONG ulCount;
  // The event stays posted until it is reset; without this the new thread would end at once.
  DosResetEventSem(hev, &ulCount);
  ASSERT_EQ(DosCreateThread(&tidNew, WaitForEvent, hev, 0, 0), NO_ERROR);
  // Not an exact match, since an ID below these five may have become free in the meantime.
  EXPECT_LE(tidNew, tidLowest);
  DosPostEventSem(hev);
  EXPECT_EQ(cptest::WaitGone(tidNew), NO_ERROR);
  DosCloseEventSem(hev);
}

TEST(Thread, WaitThreadCodes) {
  HEV hev;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, WaitForEvent, hev, 0, 0), NO_ERROR);
  // DosWaitThread takes the ID by address and can write to it, so each call gets a fresh copy and
  // tid stays intact.
  TID t = tid;
  EXPECT_EQ(DosWaitThread(&t, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
  // Posted a little later, while this thread waits for the end.
  static HEV s_hev;
  // The poster's lambda cannot capture hev, so it goes through a static.
  s_hev = hev;
  TID tidPoster;
  ASSERT_EQ(DosCreateThread(&tidPoster, [](ULONG_PTR) {
    DosSleep(50);
    DosPostEventSem(s_hev);
  }, 0, 0, 0), NO_ERROR);
  t = tid;
  EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(cptest::WaitGone(tidPoster), NO_ERROR);
  // Once a wait has reported the end, the ID is no longer valid, with or without waiting.
  t = tid;
  EXPECT_EQ(DosWaitThread(&t, DCWW_NOWAIT), ERROR_INVALID_THREADID);
  t = tid;
  EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), ERROR_INVALID_THREADID);
  t = 4000;
  EXPECT_EQ(DosWaitThread(&t, DCWW_NOWAIT), ERROR_INVALID_THREADID);
  t = 100000;
  EXPECT_EQ(DosWaitThread(&t, DCWW_NOWAIT), ERROR_INVALID_THREADID);
  // A thread waiting for its own end would never wake, so the call is refused instead.
  t = MyTid();
  EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosWaitThread(nullptr, DCWW_WAIT), ERROR_INVALID_PARAMETER);
  // This ID is invalid as well, yet the answer is ERROR_INVALID_PARAMETER: the option is judged
  // before the ID.
  t = tid;
  EXPECT_EQ(DosWaitThread(&t, 7), ERROR_INVALID_PARAMETER);
  DosCloseEventSem(hev);
}

// The timed wait: 294 when the thread outlives the time-out (after about
// that long), 0 as soon as it ends during the wait (long before a generous
// time-out), 309 for a thread that has ended, an unknown one or the caller.
TEST(Thread, TimedWaitForAThreadsEnd) {
  using Clock = std::chrono::steady_clock;
  HEV hev;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, WaitForEvent, hev, 0, 0), NO_ERROR);
  // A time-out of 0 only asks whether the thread has ended.
  EXPECT_EQ(DosWaitThreadTimed(tid, 0), ERROR_THREAD_NOT_TERMINATED);
  Clock::time_point t0 = Clock::now();
  EXPECT_EQ(DosWaitThreadTimed(tid, 120), ERROR_THREAD_NOT_TERMINATED);
  // Allows 5 ms less than the 120 asked for.
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(115));
  static HEV s_hev;
  s_hev = hev;
  TID tidPoster;
  ASSERT_EQ(DosCreateThread(&tidPoster, [](ULONG_PTR) {
    DosSleep(50);
    DosPostEventSem(s_hev);
  }, 0, 0, 0), NO_ERROR);
  t0 = Clock::now();
  EXPECT_EQ(DosWaitThreadTimed(tid, 30000), NO_ERROR);
  // The poster acts after about 50 ms. The limit of 15 s leaves room for a slow machine but is
  // still half the time-out, so a wait that ran its full 30 s would fail.
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(15));  // woken by the end
  EXPECT_EQ(cptest::WaitGone(tidPoster), NO_ERROR);
  EXPECT_EQ(DosWaitThreadTimed(tid, 100), ERROR_INVALID_THREADID);
  // Even without a time limit, an ended thread must be answered at once, or the test would hang
  // here.
  EXPECT_EQ(DosWaitThreadTimed(tid, SEM_INDEFINITE_WAIT), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosWaitThreadTimed(4000, 100), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosWaitThreadTimed(MyTid(), 100), ERROR_INVALID_THREADID);
  // Here 0 is an invalid ID, while DosWaitThread takes it to mean any thread.
  EXPECT_EQ(DosWaitThreadTimed(0, 100), ERROR_INVALID_THREADID);
  DosCloseEventSem(hev);
}

// Needs a process with no other thread left to wait for, since the final call expects none. The
// other tests must therefore wait for the threads they start.
TEST(Thread, WaitForAnyThreadGivesItsId) {
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) { DosSleep(100); }, 0, 0, 0), NO_ERROR);
  TID tAny = 0;
  EXPECT_EQ(DosWaitThread(&tAny, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
  // Set back to 0, which asks for any thread, in case the call before wrote to it.
  tAny = 0;
  EXPECT_EQ(DosWaitThread(&tAny, DCWW_WAIT), NO_ERROR);
  EXPECT_EQ(tAny, tid);
  tAny = 0;
  EXPECT_EQ(DosWaitThread(&tAny, DCWW_WAIT), ERROR_INVALID_THREADID);  // none left
}

TEST(Thread, CreateRejectsBadArguments) {
  // A recognizable value, to show that a refused creation leaves the caller's variable alone.
  TID tid = 77;
  EXPECT_EQ(DosCreateThread(nullptr, WaitForEvent, 0, 0, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, 0, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosCreateThread(&tid, WaitForEvent, 0, CREATE_SUSPENDED, 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(tid, 77u);
}

CEventLog g_logExit;
std::atomic<ULONG> g_ulExitXcpt;

// Leaves three traces in the log: the handler's 'H', then 'd' from the inner block, then 'D' from
// the outer one. DosExit is called two scopes deep, so both destructors run only if the stack is
// really unwound.
void ExitThreadProc(ULONG_PTR) {
  CDestructorMark mark{&g_logExit, 'D'};
  CHandler handler(&g_logExit, 'H');
  handler.pfnOnCall = [](CHandler*, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) -> ULONG {
    g_ulExitXcpt = prep->ExceptionNum;
    // Lets the search go on, so that the handler only watches and the exit takes its course.
    return XCPT_CONTINUE_SEARCH;
  };
  {
    CDestructorMark inner{&g_logExit, 'd'};
    DosExit(EXIT_THREAD, 5);
  }
  g_logExit.Add('X');  // never
}

// The log is a global shared with the thread procedure; it is cleared before the thread starts and
// read after it is gone.
TEST(Thread, ExitThreadRunsHandlerThenDestructors) {
  g_logExit.Clear();
  g_ulExitXcpt = 0;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, ExitThreadProc, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  // The handler saw XCPT_PROCESS_TERMINATE with the stack intact, then the
  // stack unwound innermost first.
  EXPECT_EQ(g_logExit.Text(), "HdD");
  EXPECT_EQ(g_ulExitXcpt.load(), XCPT_PROCESS_TERMINATE);
}

CEventLog g_logReturn;
std::atomic<ULONG> g_ulReturnXcpt;

void ReturningProc(ULONG_PTR) {
  // A handler registered for the thread's whole life, as the library's thread
  // entry does; it stays registered when the procedure returns.
  alignas(CHandler) static unsigned char abHandler[sizeof(CHandler)];
  // Built in static storage by placement new, so no destructor runs at the return and the
  // handler's memory outlives the procedure's stack frame.
  CHandler* pHandler = new (abHandler) CHandler(&g_logReturn, 'R');
  pHandler->pfnOnCall = [](CHandler* p, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) -> ULONG {
    g_ulReturnXcpt.store(prep->ExceptionNum);
    // The handler takes itself off the chain, as no destructor will do it.
    DosUnsetExceptionHandler(&p->reg);
    return XCPT_CONTINUE_SEARCH;
  };
}

// Returning from the procedure raises the same XCPT_PROCESS_TERMINATE as DosExit does. The single
// "R" shows that the handler was called once.
TEST(Thread, ReturnDispatchesProcessTerminate) {
  g_logReturn.Clear();
  g_ulReturnXcpt = 0;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, ReturningProc, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(g_logReturn.Text(), "R");
  EXPECT_EQ(g_ulReturnXcpt.load(), XCPT_PROCESS_TERMINATE);
}

// On a 64-bit system the address of a local usually needs more than 32 bits, so an argument cut to
// 32 would not compare equal.
TEST(Thread, ArgumentIsPointerSized) {
  static std::atomic<ULONG_PTR> ulSeen;
  int iLocal = 0;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR ul) { ulSeen = ul; }, ULONG_PTR(&iLocal), 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(ulSeen.load(), ULONG_PTR(&iLocal));
}

TEST(ThreadDeath, ExitProcessEndsWithResult) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DosExit(EXIT_PROCESS, 9), testing::ExitedWithCode(9), "");
}

// The section is entered twice and needs two exits. The other thread gets an underflow although
// the section is held, so the count belongs to the owner. That this thread can run and end
// meanwhile shows that holding the section does not stop other threads.
TEST(CritSec, RecursiveAndOwned) {
  EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
  EXPECT_EQ(DosEnterCritSec(), NO_ERROR);
  static std::atomic<APIRET> rcOther;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) { rcOther = DosExitCritSec(); }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(rcOther.load(), ERROR_CRITSEC_UNDERFLOW);
  EXPECT_EQ(DosExitCritSec(), NO_ERROR);
  EXPECT_EQ(DosExitCritSec(), NO_ERROR);
  EXPECT_EQ(DosExitCritSec(), ERROR_CRITSEC_UNDERFLOW);
}

// Each call reports the new depth, and the thread's information block shows the same count.
TEST(MustComplete, NestingCounts) {
  ULONG ul = 99;
  EXPECT_EQ(DosEnterMustComplete(&ul), NO_ERROR);
  EXPECT_EQ(ul, 1u);
  EXPECT_EQ(DosEnterMustComplete(&ul), NO_ERROR);
  EXPECT_EQ(ul, 2u);
  PTIB ptib;
  DosGetInfoBlocks(&ptib, nullptr);
  EXPECT_EQ(ptib->tib_ptib2->tib2_usMCCount, 2u);
  EXPECT_EQ(DosExitMustComplete(&ul), NO_ERROR);
  EXPECT_EQ(ul, 1u);
  // The depth may be left out; this call still takes the count from 1 to 0, so the next one has
  // nothing to undo.
  EXPECT_EQ(DosExitMustComplete(nullptr), NO_ERROR);
  EXPECT_EQ(DosExitMustComplete(&ul), ERROR_ALREADY_RESET);
  EXPECT_EQ(ul, 0u);
}

TEST(Sleep, SleepsAtLeastTheTime) {
  const auto tStart = std::chrono::steady_clock::now();
  EXPECT_EQ(DosSleep(60), NO_ERROR);
  // Only the lower bound is checked, since a busy machine may wake the thread later.
  EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(60));
  EXPECT_EQ(DosSleep(0), NO_ERROR);
}

}  // namespace
