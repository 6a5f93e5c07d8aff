// Mutex semaphores: recursion, ownership, time-outs, owner died.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "CpTestUtil.h"
#include "os2cp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers for the calling thread alone, so it has to run on the thread whose ID is wanted.
TID MyTid() {
  PTIB ptib;
  DosGetInfoBlocks(&ptib, nullptr);
  return ptib->tib_ptib2->tib2_ultid;
}

// Gives each test a fresh mutex that nobody owns. The handle is kept twice: hmtx for the test
// body, and s_hmtx for the thread procedures, which are lambdas without captures and so reach only
// static storage.
class MutexSem : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);
    // Copied for each test, because the static outlives the fixture object and would otherwise
    // still name the previous test's mutex.
    s_hmtx = hmtx;
  }
  void TearDown() override { DosCloseMutexSem(hmtx); }
  HMTX hmtx = 0;
  static HMTX s_hmtx;
};
HMTX MutexSem::s_hmtx;

TEST_F(MutexSem, RecursiveWithOwnerAndCount) {
  // The start values are nonzero, so the zeros expected below must have been written by the query.
  PID pid = 1;
  TID tid = 1;
  ULONG ul = 1;
  EXPECT_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &ul), NO_ERROR);
  EXPECT_EQ(pid, 0u);
  EXPECT_EQ(tid, 0u);
  EXPECT_EQ(ul, 0u);
  EXPECT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
  // The owner's second request succeeds even with a time-out of 0: it raises the count to 2
  // instead of waiting for itself.
  EXPECT_EQ(DosRequestMutexSem(hmtx, 0), NO_ERROR);
  EXPECT_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &ul), NO_ERROR);
  EXPECT_EQ(pid, PID(getpid()));
  EXPECT_EQ(tid, MyTid());
  EXPECT_EQ(ul, 2u);
  EXPECT_EQ(DosCloseMutexSem(hmtx), ERROR_SEM_BUSY);  // owned
  // The refused close left the mutex working. Two requests take two releases, and the third
  // release finds the caller no longer owning it.
  EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
  EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_NOT_OWNER);
}

// The test thread holds the mutex for the second thread's whole life, so each of that thread's
// three calls has to fail. The results go into static atomics and are judged only after WaitGone.
TEST_F(MutexSem, OtherThreadTimesOutAndCannotRelease) {
  ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
  static std::atomic<APIRET> rcRequest, rcImmediate, rcRelease;
  static std::atomic<long long> msWaited;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    rcRelease = DosReleaseMutexSem(s_hmtx);
    rcImmediate = DosRequestMutexSem(s_hmtx, SEM_IMMEDIATE_RETURN);
    const auto t0 = Clock::now();
    rcRequest = DosRequestMutexSem(s_hmtx, 80);
    msWaited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(rcRelease.load(), ERROR_NOT_OWNER);
  EXPECT_EQ(rcImmediate.load(), ERROR_TIMEOUT);
  EXPECT_EQ(rcRequest.load(), ERROR_TIMEOUT);
  // duration_cast cuts to whole milliseconds, so a wait of 79.9 ms would count as 79 and fail.
  EXPECT_GE(msWaited.load(), 80);
  EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
}

TEST_F(MutexSem, WaiterGetsItWhenReleased) {
  ASSERT_EQ(DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT), NO_ERROR);
  static std::atomic<APIRET> rc;
  // Marks a request that has not returned yet. It must be set before the thread starts, or it
  // could overwrite the real answer.
  rc = 999;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    rc = DosRequestMutexSem(s_hmtx, 5000);
    // Releases on the thread that got the mutex, so that it does not end as owner and TearDown can
    // close the handle.
    DosReleaseMutexSem(s_hmtx);
  }, 0, 0, 0), NO_ERROR);
  // Lets the thread reach its request. If it is slower than this, rc is still 999 and the check
  // below holds all the same.
  DosSleep(30);
  EXPECT_EQ(rc.load(), 999u);
  EXPECT_EQ(DosReleaseMutexSem(hmtx), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(rc.load(), NO_ERROR);
}

// The owner ends holding the mutex: by return, by DosExit, by being killed.
enum class EEnd { Return, Exit, Kill };

class OwnerDied : public MutexSem, public testing::WithParamInterface<EEnd> {};

// The owner thread ends without releasing. Both a waiter that was already started and the later
// calls of the test thread are then expected to get ERROR_SEM_OWNER_DIED.
TEST_P(OwnerDied, NextRequestAnswers105) {
  static EEnd eEnd;
  static HEV hevOwned;
  // Assigned rather than initialized: the initializer of a static runs once and would keep the
  // first parameter for all three runs.
  eEnd = GetParam();
  ASSERT_EQ(DosCreateEventSem(nullptr, &hevOwned, 0, FALSE), NO_ERROR);
  TID tidOwner;
  ASSERT_EQ(DosCreateThread(&tidOwner, [](ULONG_PTR) {
    DosRequestMutexSem(s_hmtx, SEM_INDEFINITE_WAIT);
    DosRequestMutexSem(s_hmtx, SEM_INDEFINITE_WAIT);
    // Posted after both requests, so the test thread cannot start the waiter before the mutex is
    // owned.
    DosPostEventSem(hevOwned);
    if (eEnd == EEnd::Exit) DosExit(EXIT_THREAD, 0);
    // Keeps the owner alive until DosKillThread ends it. With EEnd::Return neither condition holds
    // and the procedure simply returns.
    if (eEnd == EEnd::Kill) DosSleep(60000);
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(hevOwned, 5000), NO_ERROR);
  // A waiter blocked on the mutex learns of it too.
  static std::atomic<APIRET> rcWaiter;
  rcWaiter = 999;
  TID tidWaiter;
  ASSERT_EQ(DosCreateThread(&tidWaiter, [](ULONG_PTR) { rcWaiter = DosRequestMutexSem(s_hmtx, 5000); },
                            0, 0, 0), NO_ERROR);
  DosSleep(20);
  if (eEnd == EEnd::Kill) {
    EXPECT_EQ(DosKillThread(tidOwner), NO_ERROR);
  }
  ASSERT_EQ(cptest::WaitGone(tidOwner), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tidWaiter), NO_ERROR);
  EXPECT_EQ(rcWaiter.load(), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(DosRequestMutexSem(hmtx, 100), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(DosRequestMutexSem(hmtx, 0), ERROR_SEM_OWNER_DIED);  // stays so
  EXPECT_EQ(DosReleaseMutexSem(hmtx), ERROR_SEM_OWNER_DIED);
  PID pid;
  TID tid;
  ULONG ul;
  EXPECT_EQ(DosQueryMutexSem(hmtx, &pid, &tid, &ul), ERROR_SEM_OWNER_DIED);
  // A mutex with a live owner answers ERROR_SEM_BUSY here; this one closes although its two
  // requests were never released.
  EXPECT_EQ(DosCloseMutexSem(hmtx), NO_ERROR);
  ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR);  // for TearDown
  DosCloseEventSem(hevOwned);
}

INSTANTIATE_TEST_SUITE_P(Ends, OwnerDied, testing::Values(EEnd::Return, EEnd::Exit, EEnd::Kill),
                         [](const testing::TestParamInfo<EEnd>& i) {
                           return i.param == EEnd::Return ? "Return" : i.param == EEnd::Exit ? "Exit" : "Kill";
                         });

// Created with TRUE, the mutex starts with the creator as owner and a count of 1, so a single
// release frees it for closing.
TEST(MutexSemCreate, CreatedOwned) {
  HMTX h;
  ASSERT_EQ(DosCreateMutexSem(nullptr, &h, 0, TRUE), NO_ERROR);
  PID pid;
  TID tid;
  ULONG ul;
  EXPECT_EQ(DosQueryMutexSem(h, &pid, &tid, &ul), NO_ERROR);
  EXPECT_EQ(tid, MyTid());
  EXPECT_EQ(ul, 1u);
  EXPECT_EQ(DosReleaseMutexSem(h), NO_ERROR);
  EXPECT_EQ(DosCloseMutexSem(h), NO_ERROR);
}

}  // namespace
