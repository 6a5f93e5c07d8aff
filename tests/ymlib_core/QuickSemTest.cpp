// CQuickSem: a free mutex is held with one request and no thread cleanup;
// a mutex held by another thread, one whose owner died and a bad handle take
// CSem's ways (wait, fresh mutex, thrown return code).
#include <gtest/gtest.h>

#include <atomic>

#include "MutexProbe.h"
#include "QuickSem.h"
#include "Thread.h"
#include "ThreadCleanup.h"

namespace {

using CQuickSemTest = MutexTest;

TEST_F(CQuickSemTest, AFreeMutexIsHeldForTheLifetimeWithoutACleanup) {
  const ULONG cBefore = YmQueryThreadCleanups(nullptr);
  {
    CQuickSem lock(hmtx, -1);
    EXPECT_TRUE(lock.Quick());
    EXPECT_EQ(Owner(hmtx), YmGetThreadID());
    EXPECT_EQ(Requests(hmtx), 1u);
    EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore);
    {
      CQuickSem nested(hmtx, 0);  // the caller's own mutex: quick as well
      EXPECT_TRUE(nested.Quick());
      EXPECT_EQ(Requests(hmtx), 2u);
    }
    EXPECT_EQ(Requests(hmtx), 1u);
  }
  EXPECT_EQ(Requests(hmtx), 0u);
  EXPECT_EQ(Owner(hmtx), 0u);
}

TEST(CQuickSem, ABadHandleIsThrownAsItsReturnCode) {
  HMTX hmtxBad = 0x7FFF1234;
  const ULONG cBefore = YmQueryThreadCleanups(nullptr);
  try {
    CQuickSem lock(hmtxBad, 1000);
    FAIL() << "no exception";
  } catch (ULONG rc) {
    EXPECT_EQ(rc, ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore);
}

struct HolderCase {
  const char* name;
  ULONG msHold;
  bool fFreshMutex;  // CSem replaced the mutex of the dead owner
};

TEST_F(CQuickSemTest, AMutexNotFreeGoesThroughCSem) {
  const HolderCase cases[] = {
      {"held by another thread for 300 ms: waited for", 300, false},
      {"its owner ended holding it: a fresh mutex", 0, true},
  };
  for (const HolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    MutexHolder h{hmtx, 0, c.msHold};
    ASSERT_EQ(DosCreateEventSem(nullptr, &h.hevHolding, 0, FALSE), NO_ERROR);
    std::atomic<TID> tid{0};
    const TID tidNew = YmCreateThread(&tid, HoldMutex, 16384, &h);
    ASSERT_NE(tidNew, 0u);
    ASSERT_EQ(DosWaitEventSem(h.hevHolding, 10000), NO_ERROR);
    if (c.fFreshMutex) {
      TID tidWait = tidNew;
      DosWaitThread(&tidWait, DCWW_WAIT);
    }
    const HMTX hmtxBefore = hmtx;
    const ULONG cBefore = YmQueryThreadCleanups(nullptr);
    {
      CQuickSem lock(hmtx, -1);
      EXPECT_FALSE(lock.Quick());
      EXPECT_EQ(hmtx != hmtxBefore, c.fFreshMutex);
      EXPECT_EQ(Owner(hmtx), YmGetThreadID());
      EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore + 1);  // CSem's cleanup
    }
    EXPECT_EQ(Requests(hmtx), 0u);
    EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore);
    TID tidWait = tidNew;
    DosWaitThread(&tidWait, DCWW_WAIT);
    DosCloseEventSem(h.hevHolding);
  }
}

}  // namespace
