// CSem: the scoped lock, its release by the cleanup of a killed holder, the
// fresh mutex after an owner died, errors thrown as return codes.
#include <gtest/gtest.h>

#include <atomic>

#include "MutexProbe.h"
#include "Thread.h"

namespace {

bool OwnedByMe(HMTX hmtx) {
  const MutexState st = QueryMutex(hmtx);
  return st.tid == YmGetThreadID() && st.cRequests > 0;
}

using CSemTest = MutexTest;

TEST_F(CSemTest, HoldsTheMutexForItsLifetime) {
  {
    CSem lock(hmtx, -1);
    EXPECT_TRUE(OwnedByMe(hmtx));
    EXPECT_EQ(lock.fHeld, 1u);
    EXPECT_EQ(lock.fOpenedHere, 0u);
    EXPECT_EQ(lock.rc, NO_ERROR);
    {
      CSem nested(hmtx, 0);  // the mutex is recursive
      EXPECT_EQ(Requests(hmtx), 2u);
    }
    EXPECT_EQ(Requests(hmtx), 1u);
  }
  EXPECT_EQ(Requests(hmtx), 0u);
}

TEST_F(CSemTest, RegistersACleanupWhileItLives) {
  const ULONG cBefore = YmQueryThreadCleanups(nullptr);
  {
    CSem lock(hmtx, 1000);
    EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore + 1);
  }
  EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore);
}

TEST(CSem, AHandleThatIsNotOpenIsThrownAsItsReturnCode) {
  HMTX hmtxBad = 0x7FFF1234;
  const ULONG cBefore = YmQueryThreadCleanups(nullptr);
  try {
    CSem lock(hmtxBad, 1000);
    FAIL() << "no exception";
  } catch (ULONG rc) {
    EXPECT_EQ(rc, ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(hmtxBad, 0x7FFF1234u);
  EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore);  // registration withdrawn
}

// A thread that takes the mutex, tells so, and then either ends without
// releasing it (the owner dies) or waits to be killed while holding a CSem.
struct Holder {
  HMTX* phmtx = nullptr;
  HEV hevHolding = 0;
  HEV hevNever = 0;
};

void DieHolding(Holder* p) {
  DosRequestMutexSem(*p->phmtx, SEM_INDEFINITE_WAIT);
  DosPostEventSem(p->hevHolding);
}

void HoldWithCSemUntilKilled(Holder* p) {
  CSem lock(*p->phmtx, -1);
  DosPostEventSem(p->hevHolding);
  DosWaitEventSem(p->hevNever, SEM_INDEFINITE_WAIT);
}

class CSemHolder : public CSemTest {
 protected:
  void SetUp() override {
    CSemTest::SetUp();
    holder.phmtx = &hmtx;
    ASSERT_EQ(DosCreateEventSem(nullptr, &holder.hevHolding, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem(nullptr, &holder.hevNever, 0, FALSE), NO_ERROR);
  }
  void TearDown() override {
    DosCloseEventSem(holder.hevHolding);
    DosCloseEventSem(holder.hevNever);
    CSemTest::TearDown();
  }
  Holder holder;
};

TEST_F(CSemHolder, AnOwnerThatDiedGivesAFreshMutex) {
  TID tid = 0;
  const TID tidNew = YmCreateThread(&tid, DieHolding, 16384, &holder);
  ASSERT_NE(tidNew, 0u);
  TID tidWait = tidNew;
  DosWaitThread(&tidWait, DCWW_WAIT);
  const HMTX hmtxOld = hmtx;
  ASSERT_EQ(DosRequestMutexSem(hmtxOld, 0), ERROR_SEM_OWNER_DIED);
  {
    CSem lock(hmtx, 1000);
    EXPECT_NE(hmtx, hmtxOld);      // the caller's handle names the fresh mutex
    EXPECT_EQ(lock.hmtx, hmtx);
    EXPECT_TRUE(OwnedByMe(hmtx));
    PID pid;
    TID tidOwner;
    ULONG c;
    EXPECT_EQ(DosQueryMutexSem(hmtxOld, &pid, &tidOwner, &c), ERROR_INVALID_HANDLE);  // closed
  }
  EXPECT_EQ(Requests(hmtx), 0u);
  CSem again(hmtx, 0);  // the fresh mutex serves the next user as it is
  EXPECT_TRUE(OwnedByMe(hmtx));
}

TEST_F(CSemHolder, AKilledHolderReleasesTheLockThroughItsCleanup) {
  TID tid = 0;
  const TID tidNew = YmCreateThread(&tid, HoldWithCSemUntilKilled, 16384, &holder);
  ASSERT_NE(tidNew, 0u);
  ASSERT_EQ(DosWaitEventSem(holder.hevHolding, 10000), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(hmtx, 0), ERROR_TIMEOUT);
  EXPECT_EQ(YmKillThread(tidNew, 1000), NO_ERROR);
  const HMTX hmtxBefore = hmtx;
  EXPECT_EQ(DosRequestMutexSem(hmtx, 0), NO_ERROR);  // released, not abandoned
  DosReleaseMutexSem(hmtx);
  CSem lock(hmtx, 0);
  EXPECT_EQ(hmtx, hmtxBefore);
  EXPECT_TRUE(OwnedByMe(hmtx));
}

TEST_F(CSemTest, WaitsForAHolderWithinTheFirstStep) {
  MutexHolder b{hmtx, 0, 300};  // lets go within the first step
  ASSERT_EQ(DosCreateEventSem(nullptr, &b.hevHolding, 0, FALSE), NO_ERROR);
  std::atomic<TID> tid{0};
  ASSERT_NE(YmCreateThread(&tid, HoldMutex, 16384, &b), 0u);
  ASSERT_EQ(DosWaitEventSem(b.hevHolding, 10000), NO_ERROR);
  {
    CSem lock(hmtx, 0);  // time-out 0 still waits one step of 5 s
    EXPECT_TRUE(OwnedByMe(hmtx));
  }
  TID tidWait = tid;
  DosWaitThread(&tidWait, DCWW_WAIT);
  DosCloseEventSem(b.hevHolding);
}

}  // namespace
