// DosSetPriority: validation and the recorded class and level.
#include <gtest/gtest.h>
#include <unistd.h>

#include "CpTestUtil.h"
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

}  // namespace
