// DosAsyncTimer/DosStopTimer on the monotonic clock.
#include <gtest/gtest.h>

#include <chrono>

#include "os2cp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives each test its own unposted event for a timer to post.
class AsyncTimer : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR); }
  void TearDown() override { DosCloseEventSem(hev); }
  HEV hev = 0;
};

TEST_F(AsyncTimer, PostsOnceAfterTheTime) {
  HTIMER ht = 0;
  const auto t0 = Clock::now();
  ASSERT_EQ(DosAsyncTimer(70, hev, &ht), NO_ERROR);
  EXPECT_NE(ht, 0u);
  EXPECT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(70));
  // Leaves time for a second post, which a repeating 70 ms timer would make.
  DosSleep(100);
  ULONG ul = 0;
  EXPECT_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
  // The count is still there after the wait, so waiting does not reset the event.
  EXPECT_EQ(ul, 1u);  // once
  EXPECT_EQ(DosStopTimer(ht), ERROR_INVALID_HANDLE);  // it is gone
}

TEST_F(AsyncTimer, StopCancels) {
  HTIMER ht = 0;
  ASSERT_EQ(DosAsyncTimer(60, hev, &ht), NO_ERROR);
  EXPECT_EQ(DosStopTimer(ht), NO_ERROR);
  EXPECT_EQ(DosStopTimer(ht), ERROR_INVALID_HANDLE);
  // Waits well past the 60 ms at which the stopped timer would have fired.
  EXPECT_EQ(DosWaitEventSem(hev, 150), ERROR_TIMEOUT);
}

// The longer timer is started first, so the order must come from the due times and not from the
// order of the calls.
TEST_F(AsyncTimer, SeveralFireInTheirOrder) {
  HEV hevLate;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hevLate, 0, FALSE), NO_ERROR);
  HTIMER ht1, ht2;
  ASSERT_EQ(DosAsyncTimer(150, hevLate, &ht1), NO_ERROR);
  ASSERT_EQ(DosAsyncTimer(20, hev, &ht2), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  // A value other than 0, so the query must have written the expected count.
  ULONG ul = 9;
  EXPECT_EQ(DosQueryEventSem(hevLate, &ul), NO_ERROR);
  EXPECT_EQ(ul, 0u);
  EXPECT_EQ(DosWaitEventSem(hevLate, 5000), NO_ERROR);
  DosCloseEventSem(hevLate);
}

// The timer is still running when its event is closed and a new one is made. The 150 ms wait
// covers its due time at 30 ms, so a post that reached the new event would end the wait early.
TEST_F(AsyncTimer, ClosedEventIsNotConfusedWithItsSuccessor) {
  HEV h;
  ASSERT_EQ(DosCreateEventSem(nullptr, &h, 0, FALSE), NO_ERROR);
  HTIMER ht;
  ASSERT_EQ(DosAsyncTimer(30, h, &ht), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
  HEV hNew;  // likely the same slot of the table
  ASSERT_EQ(DosCreateEventSem(nullptr, &hNew, 0, FALSE), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(hNew, 150), ERROR_TIMEOUT);
  EXPECT_EQ(DosCloseEventSem(hNew), NO_ERROR);
}

}  // namespace
