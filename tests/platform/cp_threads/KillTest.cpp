// DosKillThread: the killed thread runs its handlers (with its stack intact)
// and then its destructors, wherever it blocks; must-complete sections defer
// the kill.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Cancel.h"
#include "CpTestUtil.h"
#include "KillWaits.h"
#include "os2cp.h"

namespace {

using cptest::CDestructorMark;
using cptest::CEventLog;
using cptest::CHandler;

// The waits beyond the common ones: a raw read(2) on a pipe inside the
// layer's blocking call, and DosWaitThread on a thread that sleeps.
enum class EOwnWait { None, RawRead, WaitThread };

struct KillCase {
  const char* pszName;
  EKillWait eWait;
  EOwnWait eOwn;  // when set, it replaces eWait
};

struct KillState {
  CEventLog log;
  HEV hevReady = 0;   // posted by the thread just before it blocks
  CKillWaits waits;   // the mutex is owned by the test
  int afd[2] = {-1, -1};
  TID tidWaitedFor = 0;
  EKillWait eWait = EKillWait::EventWait;
  EOwnWait eOwn = EOwnWait::None;
  std::atomic<int> cAsync{0};
  std::atomic<bool> fStackIntact{false};
};

KillState* g_pState;

void BlockingProc(ULONG_PTR ul) {
  KillState* ps = reinterpret_cast<KillState*>(ul);
  CDestructorMark outer{&ps->log, 'D'};
  int iOnStack = 1234;
  CHandler handler(&ps->log, 'H');
  handler.pfnOnCall = [](CHandler*, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) -> ULONG {
    if (prep->ExceptionNum == XCPT_ASYNC_PROCESS_TERMINATE) g_pState->cAsync.fetch_add(1);
    return XCPT_CONTINUE_SEARCH;
  };
  struct CheckStack {
    int* pi;
    KillState* ps;
    ~CheckStack() { ps->fStackIntact = *pi == 1234 && ps->log.Text().find('H') != std::string::npos; }
  } check{&iOnStack, ps};
  CDestructorMark inner{&ps->log, 'd'};
  DosPostEventSem(ps->hevReady);
  switch (ps->eOwn) {
    case EOwnWait::None:
      ps->waits.Wait(ps->eWait, HFILE(ps->afd[0]));
      break;
    case EOwnWait::RawRead: {
      char c;
      cp::BlockingCall([&] { return read(ps->afd[0], &c, 1); });
      break;
    }
    case EOwnWait::WaitThread: {
      TID t = ps->tidWaitedFor;
      DosWaitThread(&t, DCWW_WAIT);
      break;
    }
  }
  ps->log.Add('X');  // never reached
}

class Kill : public testing::TestWithParam<KillCase> {};

TEST_P(Kill, RunsHandlerThenDestructors) {
  KillState st;
  g_pState = &st;
  st.eWait = GetParam().eWait;
  st.eOwn = GetParam().eOwn;
  ASSERT_EQ(DosCreateEventSem(nullptr, &st.hevReady, 0, FALSE), NO_ERROR);
  st.waits.Create();
  ASSERT_EQ(pipe(st.afd), 0);
  TID tidSleeper = 0;
  if (st.eOwn == EOwnWait::WaitThread) {
    ASSERT_EQ(DosCreateThread(&tidSleeper, [](ULONG_PTR) { DosSleep(3000); }, 0, 0, 0), NO_ERROR);
  }
  st.tidWaitedFor = tidSleeper;

  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, BlockingProc, ULONG_PTR(&st), 0, 0), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(st.hevReady, 5000), NO_ERROR);
  DosSleep(30);  // let it enter the blocking call
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  TID t = tid;
  EXPECT_EQ(cptest::WaitGone(t), NO_ERROR);
  EXPECT_EQ(st.log.Text(), "HdD");
  EXPECT_EQ(st.cAsync.load(), 1);
  EXPECT_TRUE(st.fStackIntact.load());
  EXPECT_EQ(DosKillThread(tid), ERROR_INVALID_THREADID);

  if (tidSleeper) {
    DosKillThread(tidSleeper);
    DosWaitThread(&tidSleeper, DCWW_WAIT);
  }
  // The killed waiter left the semaphores usable and without waiters.
  EXPECT_EQ(DosCloseEventSem(st.waits.hevNever), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(st.waits.hmtxHeld), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(st.waits.hmtxHeld), NO_ERROR);
  DosCloseEventSem(st.hevReady);
  close(st.afd[0]);
  close(st.afd[1]);
}

INSTANTIATE_TEST_SUITE_P(WhileBlocked, Kill,
                         testing::Values(
                             KillCase{"EventWait", EKillWait::EventWait, EOwnWait::None},
                             KillCase{"MutexWait", EKillWait::MutexWait, EOwnWait::None},
                             KillCase{"Sleep", EKillWait::Sleep, EOwnWait::None},
                             KillCase{"PipeRead", EKillWait::Sleep, EOwnWait::RawRead},
                             KillCase{"DosReadPipe", EKillWait::PipeRead, EOwnWait::None},
                             KillCase{"WaitThread", EKillWait::Sleep, EOwnWait::WaitThread}),
                         [](const testing::TestParamInfo<KillCase>& i) { return i.param.pszName; });

TEST(KillThread, BadIds) {
  EXPECT_EQ(DosKillThread(0), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosKillThread(3999), ERROR_INVALID_THREADID);
  EXPECT_EQ(DosKillThread(70000), ERROR_INVALID_THREADID);
  PTIB ptib;
  DosGetInfoBlocks(&ptib, nullptr);
  EXPECT_EQ(DosKillThread(ptib->tib_ptib2->tib2_ultid), ERROR_INVALID_THREADID);
}

// The thread's steps: 'S' slept through the kill inside its section, 'L'
// left the section (never: it ends inside DosExitMustComplete), 'D' its
// destructor.
struct MustState {
  CEventLog log;
  HEV hevInSection = 0;
  HEV hevKilled = 0;
};

void MustCompleteProc(ULONG_PTR ul) {
  MustState* ps = reinterpret_cast<MustState*>(ul);
  CDestructorMark mark{&ps->log, 'D'};
  CHandler handler(&ps->log, 'H');
  ULONG ulNest;
  DosEnterMustComplete(&ulNest);
  DosEnterMustComplete(&ulNest);
  DosPostEventSem(ps->hevInSection);
  // Blocking calls inside the section do not end the thread.
  DosWaitEventSem(ps->hevKilled, 5000);
  DosSleep(20);
  ps->log.Add('S');
  DosExitMustComplete(&ulNest);
  ps->log.Add('1');  // still inside the outer section
  DosExitMustComplete(&ulNest);
  ps->log.Add('L');
}

// Starts pfnProc on st, kills it once it posted hevInSection, runs
// fnAfterKill(tid), then posts hevKilled and waits until the thread is gone;
// the thread's log.
template <class AfterKill>
std::string KillThenRelease(void (*pfnProc)(ULONG_PTR), AfterKill fnAfterKill) {
  MustState st;
  std::string strLog;
  [&] {
    ASSERT_EQ(DosCreateEventSem(nullptr, &st.hevInSection, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &st.hevKilled, 0, FALSE), NO_ERROR);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, pfnProc, ULONG_PTR(&st), 0, 0), NO_ERROR);
    ASSERT_EQ(DosWaitEventSem(st.hevInSection, 5000), NO_ERROR);
    EXPECT_EQ(DosKillThread(tid), NO_ERROR);
    fnAfterKill(tid);
    DosPostEventSem(st.hevKilled);
    TID t = tid;
    EXPECT_EQ(cptest::WaitGone(t), NO_ERROR);
    strLog = st.log.Text();
  }();
  DosCloseEventSem(st.hevInSection);
  DosCloseEventSem(st.hevKilled);
  return strLog;
}

TEST(KillThread, MustCompleteDefersUntilLeft) {
  const std::string strLog = KillThenRelease(MustCompleteProc, [](TID tid) {
    EXPECT_EQ(cptest::WaitEnded(tid, 50), ERROR_THREAD_NOT_TERMINATED);  // deferred
  });
  EXPECT_EQ(strLog, "S1HD");
}

// A thread killed while it computes ends at its next blocking call.
void BusyProc(ULONG_PTR ul) {
  MustState* ps = reinterpret_cast<MustState*>(ul);
  CDestructorMark mark{&ps->log, 'D'};
  CHandler handler(&ps->log, 'H');
  DosPostEventSem(ps->hevInSection);
  ULONG ulCount = 0;
  while (DosQueryEventSem(ps->hevKilled, &ulCount) == NO_ERROR && ulCount == 0) {
  }
  ps->log.Add('B');  // the kill does not act outside blocking calls
  DosSleep(0);
  ps->log.Add('X');
}

TEST(KillThread, ActsAtNextBlockingCall) {
  const std::string strLog = KillThenRelease(BusyProc, [](TID tid) {
    EXPECT_EQ(DosKillThread(tid), NO_ERROR);  // already pending
  });
  EXPECT_EQ(strLog, "BHD");
}

// A kill that arrives before the new thread ran at all.
TEST(KillThread, RightAfterCreate) {
  static CEventLog log;
  log.Clear();
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    CDestructorMark mark{&log, 'D'};
    DosSleep(10000);
    log.Add('X');
  }, 0, 0, 0), NO_ERROR);
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  EXPECT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(log.Text(), "D");
}

}  // namespace
