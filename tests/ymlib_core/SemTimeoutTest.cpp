// CSem time-outs: the wait lasts whole 5-second steps, 5 s x (time-out div
// 5000 + 1), then ERROR_TIMEOUT is thrown; -1 waits on.
#include <gtest/gtest.h>

#include <string>

#include "Thread.h"

namespace {

ULONG NowMs() {
  QWORD qw{};
  DosTmrQueryTime(&qw);
  // Both halves are joined before the division, because the low half alone wraps after about 71
  // minutes of microseconds.
  const ULONGLONG ull = (static_cast<ULONGLONG>(qw.ulHi) << 32) | qw.ulLo;
  return static_cast<ULONG>(ull / 1000);  // the timer counts microseconds
}

struct Holder {
  HMTX hmtx = 0;
  HEV hevHolding = 0;
  HEV hevRelease = 0;
  // By default the holder keeps the mutex until hevRelease is posted; a finite value makes it let
  // go by itself.
  ULONG msHold = SEM_INDEFINITE_WAIT;
};

void Hold(Holder* p) {
  DosRequestMutexSem(p->hmtx, SEM_INDEFINITE_WAIT);
  DosPostEventSem(p->hevHolding);
  DosWaitEventSem(p->hevRelease, p->msHold);
  DosReleaseMutexSem(p->hmtx);
}

class CSemTimeout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosCreateMutexSem(nullptr, &h.hmtx, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &h.hevHolding, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &h.hevRelease, 0, FALSE), NO_ERROR);
  }
  void StartHolder() {
    ASSERT_NE(YmCreateThread(&tid, Hold, 16384, &h), 0u);
    // TearDown waits on this copy, since the library can clear tid itself when the thread ends.
    tidStarted = tid;
    ASSERT_EQ(DosWaitEventSem(h.hevHolding, 10000), NO_ERROR);
  }
  void TearDown() override {
    // The post comes first: a holder in its indefinite wait would otherwise never end, and the
    // wait for its thread would hang. The semaphores are closed only once the thread is done with
    // them.
    DosPostEventSem(h.hevRelease);
    TID tidWait = tidStarted;
    if (tidWait) DosWaitThread(&tidWait, DCWW_WAIT);
    DosCloseEventSem(h.hevHolding);
    DosCloseEventSem(h.hevRelease);
    DosCloseMutexSem(h.hmtx);
  }
  // Milliseconds until CSem(time-out) threw, and what it threw.
  ULONG TimeToThrow(LONG lTimeout, ULONG* prc) {
    const ULONG msStart = NowMs();
    *prc = 0;
    try {
      // If the lock is obtained after all, it is released at once and *prc stays 0, which the
      // caller's check for ERROR_TIMEOUT reports.
      CSem lock(h.hmtx, lTimeout);
    } catch (ULONG rc) {
      *prc = rc;
    }
    return NowMs() - msStart;
  }

  Holder h;
  TID tid = 0;
  TID tidStarted = 0;
};

struct TimeoutCase {
  LONG lTimeout;
  ULONG cSteps;
};

class CSemTimeoutSteps : public CSemTimeout, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(CSemTimeoutSteps, ThrowsTimeoutAfterWholeSteps) {
  StartHolder();
  ULONG rc = 0;
  const ULONG ms = TimeToThrow(GetParam().lTimeout, &rc);
  EXPECT_EQ(rc, ERROR_TIMEOUT);
  // For 7000 the accepted range is 9950 to 11499 ms, for 0 it is 4950 to 6499 ms.
  EXPECT_GE(ms, GetParam().cSteps * 5000 - 50);
  EXPECT_LT(ms, GetParam().cSteps * 5000 + 1500);
  EXPECT_EQ(YmQueryThreadCleanups(nullptr), 0u);  // the registration was withdrawn
}

// 7000: a first step, 2000 left, below a step: two waits, about 10 s.
INSTANTIATE_TEST_SUITE_P(Timeouts, CSemTimeoutSteps,
                         ::testing::Values(TimeoutCase{7000, 2}, TimeoutCase{0, 1}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& i) {
                           return "Ms" + std::to_string(i.param.lTimeout);
                         });

TEST_F(CSemTimeout, NoLimitWaitsBeyondTheFirstStep) {
  // Longer than one 5000 ms step, so the first wait runs out and the mutex comes about 1 s into
  // the second.
  h.msHold = 6000;
  StartHolder();
  const ULONG msStart = NowMs();
  {
    CSem lock(h.hmtx, -1);
    EXPECT_EQ(lock.rc, NO_ERROR);
  }
  // The holder's 6000 ms start slightly before msStart is read, hence the lower bound of 5900.
  EXPECT_GE(NowMs() - msStart, 5900u);
}

}  // namespace
