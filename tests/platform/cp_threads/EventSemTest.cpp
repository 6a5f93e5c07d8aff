// Event semaphores: counted posts, reset counts, time-outs, handles.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "CpTestUtil.h"
#include "os2cp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Gives each test its own unnamed, unposted semaphore. A test that closes hev for good must store
// another open handle in it, because TearDown closes whatever it holds.
class EventSem : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR); }
  void TearDown() override { DosCloseEventSem(hev); }
  HEV hev = 0;
};

TEST_F(EventSem, PostsCountAndResetAnswersTheCount) {
  ULONG ul = 99;
  EXPECT_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
  EXPECT_EQ(ul, 0u);
  EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
  // The error code tells that the semaphore was posted before, but the post takes effect: three
  // posts give a count of 3 below.
  EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);  // still counted
  EXPECT_EQ(DosPostEventSem(hev), ERROR_ALREADY_POSTED);
  EXPECT_EQ(DosQueryEventSem(hev, &ul), NO_ERROR);
  EXPECT_EQ(ul, 3u);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), NO_ERROR);  // waits do not consume
  EXPECT_EQ(DosResetEventSem(hev, &ul), NO_ERROR);
  EXPECT_EQ(ul, 3u);
  // The second reset reports an error and still writes the count, replacing the 3 with 0.
  EXPECT_EQ(DosResetEventSem(hev, &ul), ERROR_ALREADY_RESET);
  EXPECT_EQ(ul, 0u);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
}

TEST_F(EventSem, CreatedPosted) {
  HEV h;
  ASSERT_EQ(DosCreateEventSem(nullptr, &h, DC_SEM_SHARED, TRUE), NO_ERROR);
  ULONG ul = 0;
  EXPECT_EQ(DosQueryEventSem(h, &ul), NO_ERROR);
  EXPECT_EQ(ul, 1u);
  EXPECT_EQ(DosWaitEventSem(h, 0), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
}

struct TimeoutCase {
  ULONG ms;
};

class EventTimeout : public EventSem, public testing::WithParamInterface<ULONG> {};

TEST_P(EventTimeout, TimesOutWith640NotEarly) {
  const ULONG ms = GetParam();
  const auto t0 = Clock::now();
  EXPECT_EQ(DosWaitEventSem(hev, ms), ERROR_TIMEOUT);
  const auto elapsed = Clock::now() - t0;
  // The lower bound is exact, as a wait must not end early; the 500 ms above it allow for
  // scheduling delays.
  EXPECT_GE(elapsed, std::chrono::milliseconds(ms));
  EXPECT_LT(elapsed, std::chrono::milliseconds(ms + 500));
}

INSTANTIATE_TEST_SUITE_P(Times, EventTimeout, testing::Values(1u, 30u, 120u));

// The reset follows the post at once, so a waiter that looked only at the current count on waking
// could find 0 and sleep on. Such a waiter would time out and leave cWoken below 3.
TEST_F(EventSem, PostWakesEveryWaiterEvenIfResetAtOnce) {
  // The thread function is a lambda without captures, so it can become a plain function pointer;
  // it reaches the handle and the counter through statics. Both are set anew before the threads
  // start.
  static HEV s_hev;
  static std::atomic<int> cWoken;
  s_hev = hev;
  cWoken = 0;
  TID atid[3];
  for (TID& t : atid)
    ASSERT_EQ(DosCreateThread(&t, [](ULONG_PTR) {
      if (DosWaitEventSem(s_hev, 5000) == NO_ERROR) cWoken.fetch_add(1);
    }, 0, 0, 0), NO_ERROR);
  // Gives the three threads time to enter their waits. One that came after the reset would miss
  // the post, and without a waiter the close below would succeed.
  DosSleep(50);
  // A refused close leaves the semaphore open, so the post that follows still works.
  EXPECT_EQ(DosCloseEventSem(hev), ERROR_SEM_BUSY);  // waiters
  ULONG ul;
  DosPostEventSem(hev);
  DosResetEventSem(hev, &ul);
  // The threads must be over before cWoken is read and before TearDown closes the semaphore.
  for (TID& t : atid) EXPECT_EQ(cptest::WaitGone(t), NO_ERROR);
  EXPECT_EQ(cWoken.load(), 3);
}

TEST_F(EventSem, WaitReturnsWhenPostedLater) {
  static HEV s_hev;
  s_hev = hev;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    // The delay lets the main thread start waiting first, so that the post has to wake it.
    DosSleep(40);
    DosPostEventSem(s_hev);
  }, 0, 0, 0), NO_ERROR);
  const auto t0 = Clock::now();
  EXPECT_EQ(DosWaitEventSem(hev, 5000), NO_ERROR);
  // Far below the 5000 ms time-out, so the wait must have ended because of the post.
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2000));
  // The thread uses the semaphore, so it is waited for before TearDown closes it.
  DosWaitThread(&tid, DCWW_WAIT);
}

TEST_F(EventSem, OpenByHandleCountsOpens) {
  HEV h = hev;
  // Without a name the handle passed in selects the semaphore. The open adds to the one from
  // creation, so two closes are needed before the handle becomes invalid.
  EXPECT_EQ(DosOpenEventSem(nullptr, &h), NO_ERROR);
  EXPECT_EQ(h, hev);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);  // one open left
  EXPECT_EQ(DosPostEventSem(hev), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
  EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);  // closed now
  // A new semaphore in the same slot does not revive the old handle.
  HEV hNew;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hNew, 0, FALSE), NO_ERROR);
  // Handle values must differ even when a slot is used again, or a stale handle would act on a
  // stranger's semaphore.
  EXPECT_NE(hNew, hev);
  EXPECT_EQ(DosPostEventSem(hev), ERROR_INVALID_HANDLE);
  hev = hNew;  // TearDown closes it
}

TEST_F(EventSem, Names) {
  HEV h1, h2, h3;
  ASSERT_EQ(DosCreateEventSem("\\SEM32\\SONILO\\TEST", &h1, 0, FALSE), NO_ERROR);
  // Names are compared without regard to case, and the open below shows that forward slashes match
  // too.
  EXPECT_EQ(DosCreateEventSem("\\sem32\\sonilo\\test", &h2, 0, FALSE), ERROR_DUPLICATE_NAME);
  EXPECT_EQ(DosOpenEventSem("/SEM32/Sonilo/Test", &h2), NO_ERROR);
  EXPECT_EQ(h2, h1);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\NONE", &h3), ERROR_SEM_NOT_FOUND);
  EXPECT_EQ(DosCreateEventSem("NOPREFIX", &h3, 0, FALSE), ERROR_INVALID_NAME);
  // The create and the successful open count as one each, the refused create as none. The second
  // close therefore ends the semaphore, and its name is gone with it.
  EXPECT_EQ(DosCloseEventSem(h1), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(h1), NO_ERROR);
  EXPECT_EQ(DosOpenEventSem("\\SEM32\\SONILO\\TEST", &h3), ERROR_SEM_NOT_FOUND);
}

// Every call on handles that are not open answers 6, never crashes.
TEST(SemHandles, InvalidHandlesAnswer6) {
  HMTX hmtx;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
  HEV hev;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  // The mutex handle is open but of another kind, so the event calls must check the type as well
  // as the slot.
  const ULONG aulBad[] = {0, 1, 0xFFFF, 0xFFFFFFFF, 0x12345678, hmtx /* wrong type */};
  for (ULONG h : aulBad) {
    SCOPED_TRACE(h);
    ULONG ul;
    PID pid;
    TID tid;
    HTIMER ht;
    EXPECT_EQ(DosPostEventSem(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosResetEventSem(h, &ul), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryEventSem(h, &ul), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWaitEventSem(h, 10), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseEventSem(h), ERROR_INVALID_HANDLE);
    HEV hOpen = h;
    EXPECT_EQ(DosOpenEventSem(nullptr, &hOpen), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosAsyncTimer(10, h, &ht), ERROR_INVALID_HANDLE);
    // hmtx is valid for the mutex calls and DosCloseMutexSem would really close it, so the event
    // handle takes its place in that round.
    const ULONG hm = h == hmtx ? hev : h;  // the event is the wrong type here
    EXPECT_EQ(DosRequestMutexSem(hm, 10), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosReleaseMutexSem(hm), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryMutexSem(hm, &pid, &tid, &ul), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(hm), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosStopTimer(h), ERROR_INVALID_HANDLE);
  }
  // Both closes succeed only if none of the refused calls above closed or damaged the two
  // semaphores.
  EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
  EXPECT_EQ(DosCloseEventSem(hev), NO_ERROR);
}

TEST(SemHandles, NullPointersAnswer87) {
  // A valid handle leaves the null pointer as the only reason for the calls that take it to fail.
  HEV hev;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  EXPECT_EQ(DosCreateEventSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosCreateMutexSem(nullptr, nullptr, 0, FALSE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosResetEventSem(hev, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQueryEventSem(hev, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosAsyncTimer(1, hev, nullptr), ERROR_INVALID_PARAMETER);
  DosCloseEventSem(hev);
}

}  // namespace
