// DosSetPriority: validation and the recorded class and level.
#include <errno.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include "CpTestUtil.h"
#include "Priority.h"
#include "os2cp.h"

namespace {

// Gives the calling thread's class and level in one number: regular class, level 0 reads as 0x200.
ULONG MyPriority() {
  PTIB ptib;
  DosGetInfoBlocks(&ptib, nullptr);
  return ptib->tib_ptib2->tib2_ulpri;
}

// One call and its expected record. For example 0x31C is class 3 in the high byte and level 0x1C,
// which is 28, in the low byte.
struct PriorityCase {
  ULONG ulClass;
  LONG lDelta;
  ULONG ulExpected;  // class << 8 | level after the call, from regular 0
};

class Priority : public testing::TestWithParam<PriorityCase> {};

TEST_P(Priority, RecordsClassAndLevel) {
  // Static because the thread's lambda captures nothing. It is filled before the thread is created
  // and the thread is gone before the next case, so the two never touch it at once.
  static PriorityCase c;
  static std::atomic<ULONG> ulSeen;
  static std::atomic<APIRET> rc;
  c = GetParam();
  TID tid;  // on a thread of its own, so that the test thread keeps its priority
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    rc = DosSetPriority(PRTYS_THREAD, c.ulClass, c.lDelta, 0);
    ulSeen = MyPriority();
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(rc.load(), NO_ERROR);
  EXPECT_EQ(ulSeen.load(), c.ulExpected);
}

// Delta -3 from level 0 stops at 0, hence 0x400. PRTYC_NOCHANGE keeps class 2 and moves only the
// level: 7 gives 0x207, and -7 stops at 0x200.
INSTANTIATE_TEST_SUITE_P(
    Cases, Priority,
    testing::Values(PriorityCase{PRTYC_TIMECRITICAL, 28, 0x31C}, PriorityCase{PRTYC_TIMECRITICAL, 31, 0x31F},
                    PriorityCase{PRTYC_REGULAR, 0, 0x200}, PriorityCase{PRTYC_IDLETIME, 5, 0x105},
                    PriorityCase{PRTYC_FOREGROUNDSERVER, -3, 0x400},
                    PriorityCase{PRTYC_NOCHANGE, 7, 0x207}, PriorityCase{PRTYC_NOCHANGE, -7, 0x200}));

// The target thread waits on hevGo while this thread changes its priority three times, then reads
// the outcome itself. The record goes 0x414, 0x41F (40 cut to 31), 0x41E.
TEST(PriorityOther, SetFromOutsideAddsAndClamps) {
  static HEV hevGo;
  static std::atomic<ULONG> ulSeen;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hevGo, 0, FALSE), NO_ERROR);
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    DosWaitEventSem(hevGo, 5000);
    ulSeen = MyPriority();
  }, 0, 0, 0), NO_ERROR);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_FOREGROUNDSERVER, 20, tid), NO_ERROR);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 20, tid), NO_ERROR);  // 40 -> 31
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, -1, tid), NO_ERROR);  // 30
  DosPostEventSem(hevGo);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(ulSeen.load(), 0x41Eu);
  EXPECT_EQ(MyPriority(), 0x200u);  // the caller's own is untouched
  // The thread has ended by now, so its ID is refused like an unknown one.
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, tid), ERROR_INVALID_THREADID);
  DosCloseEventSem(hevGo);
}

// Each call has one bad argument. A delta of 31 is accepted in the cases above, so 32 is the first
// value past the upper limit.
TEST(PriorityOther, BadArguments) {
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 5, 0, 0), ERROR_INVALID_PRIORITY_CLASS);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 32, 0), ERROR_INVALID_PRIORITY_DELTA);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, -32, 0), ERROR_INVALID_PRIORITY_DELTA);
  EXPECT_EQ(DosSetPriority(3, PRTYC_REGULAR, 0, 0), ERROR_INVALID_SCOPE);
  EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 4000), ERROR_INVALID_THREADID);
  // With process scope the last argument is a process ID; the caller's own plus one is not the
  // caller's.
  EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, ULONG(getpid()) + 1), ERROR_INVALID_PROCID);
  EXPECT_EQ(MyPriority(), 0x200u);  // nothing changed
}

// What a thread runs at on the system: its policy and nice value.
// Written by the thread looked at, read by the test after it has ended.
struct Policy {
  std::atomic<int> iPolicy{-1};
  std::atomic<int> iNice{99};
};

void TakeOwnPolicy(Policy* p) {
  p->iPolicy = sched_getscheduler(0);
  p->iNice = getpriority(PRIO_PROCESS, id_t(gettid()));
}

// A thread made by a SCHED_FIFO thread with a raised nice value starts at
// SCHED_OTHER and nice 0, as its record (regular 0) says: a thread that the
// audio thread starts is not an audio thread.
TEST(PriorityPolicy, ANewThreadDoesNotTakeItsMakersRealTimePolicy) {
  static std::atomic<int> iMakerErr;
  static Policy seen;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO);
    iMakerErr = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    if (iMakerErr != 0) return;
    setpriority(PRIO_PROCESS, id_t(gettid()), -5);
    TID tidChild;
    if (DosCreateThread(&tidChild, [](ULONG_PTR) { TakeOwnPolicy(&seen); }, 0, 0, 0) == NO_ERROR)
      cptest::WaitGone(tidChild);
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  if (iMakerErr != 0) GTEST_SKIP() << "this user may not use SCHED_FIFO";
  EXPECT_EQ(seen.iPolicy.load(), SCHED_OTHER);
  EXPECT_EQ(seen.iNice.load(), 0);
}

// Time critical is SCHED_FIFO where the build allows real time and the user
// may; otherwise SCHED_OTHER (the sanitizers' builds, an unprivileged user).
// The recorded class is time critical either way.
TEST(PriorityPolicy, TimeCriticalIsRealTimeOnlyWhereTheBuildAndTheUserAllowIt) {
  static std::atomic<int> iProbeErr;
  static Policy seen;
  static std::atomic<ULONG> ulRecorded;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    // May this user use SCHED_FIFO at all? Asked directly, then undone.
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO);
    iProbeErr = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    sp.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &sp);
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 28, 0);
    TakeOwnPolicy(&seen);
    ulRecorded = MyPriority();
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(ulRecorded.load(), 0x31Cu);
  const bool fPrivileged = iProbeErr == 0;
  EXPECT_EQ(seen.iPolicy.load(), cp::RealTimeAllowed() && fPrivileged ? SCHED_FIFO : SCHED_OTHER)
      << "real time allowed by the build: " << cp::RealTimeAllowed()
      << ", by the user: " << fPrivileged;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_FALSE(cp::RealTimeAllowed());
#endif
}

}  // namespace
