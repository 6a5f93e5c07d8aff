// Waiting for clock times: WaitClock's timer and WaitUntil's deadline on the
// monotonic clock, and their ends through Esc (fEnded set, hevStop posted).
#include <gtest/gtest.h>

#include <atomic>

#include <memory>
#include <string>

#include "Clock.h"
#include "Record.h"
#include "RecordFixture.h"
#include "Thread.h"

namespace {

double Seconds() { return MonotonicMicros() / 1e6; }

// Esc from another thread after ulMs: fEnded, then the post.
void EscAfter(CRecord* pRec, ULONG ulMs) {
  DosSleep(ulMs);
  pRec->ulResult = 27;
  pRec->fEnded = 1;
  DosPostEventSem(pRec->hevStop);
}

class RecordWait : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    pRec = std::make_unique<CRecord>(opt, Path("wait.wav").c_str(), YM_OPEN_CREATE, 0, 0, 200, 2,
                                     1);
  }
  void TearDown() override {
    if (tidEsc) YmKillThread(tidEsc, -1);
    pRec.reset();
    RecordTest::TearDown();
  }
  void EscIn(ULONG ulMs) { YmCreateThread(&tidEsc, EscAfter, 65536, pRec.get(), ulMs); }

  std::unique_ptr<CRecord> pRec;
  std::atomic<TID> tidEsc{0};
};

TEST_F(RecordWait, WaitUntilEndsAtTheDeadlineEvenAfterAnEarlyPost) {
  ULONGLONG ullMono = 0;
  double dNow = ClockNowExact(&ullMono);
  double dTarget = dNow + 0.4;
  double dTargetMono = ullMono / 1e6 + 0.4;
  DosPostEventSem(pRec->hevStop);  // a timer that fired before the wait began
  EXPECT_EQ(pRec->WaitUntil(dTarget), 1u);
  double dEnd = Seconds();
  EXPECT_GE(dEnd, dTargetMono - 0.001);
  EXPECT_LT(dEnd, dTargetMono + 0.02);
}

TEST_F(RecordWait, WaitUntilReturnsZeroWhenTheRunEnds) {
  double dStart = Seconds();
  EscIn(100);
  EXPECT_EQ(pRec->WaitUntil(ClockNow() + 5.0), 0u);
  EXPECT_LT(Seconds() - dStart, 1.0);
}

TEST_F(RecordWait, WaitUntilAPastTimeReturnsAtOnce) {
  double dStart = Seconds();
  EXPECT_EQ(pRec->WaitUntil(ClockNow() - 1.0), 1u);
  EXPECT_LT(Seconds() - dStart, 0.05);
}

TEST_F(RecordWait, WaitClockArmsATimerForTheLastSeconds) {
  double dStart = Seconds();
  double dTarget = ClockNow() + 1.0;
  EXPECT_EQ(pRec->WaitClock(dTarget, "wait for time"), 0u);
  EXPECT_LT(Seconds() - dStart, 0.2);  // 3 s or less ahead: no 500 ms steps
  EXPECT_EQ(DosWaitEventSem(pRec->hevStop, 3000), NO_ERROR);  // the timer posts
  EXPECT_NEAR(Seconds() - dStart, 1.0, 0.1);
}

TEST_F(RecordWait, WaitClockForAPastTimeArmsNoTimer) {
  EXPECT_EQ(pRec->WaitClock(ClockNow() - 10.0, "wait for time"), 0u);
  EXPECT_EQ(DosWaitEventSem(pRec->hevStop, 300), static_cast<APIRET>(ERROR_TIMEOUT));
}

TEST_F(RecordWait, EscDuringTheLongWaitReturnsOne) {
  double dStart = Seconds();
  EscIn(300);
  EXPECT_EQ(pRec->WaitClock(ClockNow() + 30.0, "wait for time"), 1u);
  EXPECT_LT(Seconds() - dStart, 1.0);
}

TEST_F(RecordWait, WaitClockThenWaitUntilMeetTheTarget) {
  ULONGLONG ullMono = 0;
  double dNow = ClockNowExact(&ullMono);
  double dTarget = dNow + 3.6;  // 500 ms steps first, then the timer
  EXPECT_EQ(pRec->WaitClock(dTarget, "wait for time"), 0u);
  double dAfterClock = Seconds();
  EXPECT_NEAR(dTarget - dNow - (dAfterClock - ullMono / 1e6), 3.0, 0.55);
  EXPECT_EQ(pRec->WaitUntil(dTarget), 1u);
  EXPECT_NEAR(Seconds(), ullMono / 1e6 + 3.6, 0.01);
}

}  // namespace
