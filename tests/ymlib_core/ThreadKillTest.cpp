// YmKillThread on threads that wait on a semaphore, sleep, or block in a
// read: their cleanups run on the dying thread before YmKillThread returns,
// and the time-outs 0, 1000 and -1 answer as the library promises.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "KillWaits.h"
#include "Malloc.h"
#include "Mem.h"
#include "Thread.h"

namespace {

// What a victim thread shares with the test.
struct Victim {
  EKillWait block = EKillWait::Sleep;
  ULONG msCleanupDelay = 0;  // the cleanup takes this long
  HEV hevReady = 0;          // posted once the victim is about to block
  CKillWaits waits;          // the objects it waits on
  HPIPE hpipe = 0;           // read end of a pipe that stays empty
  std::atomic<ULONG> fCleanupFlag{99};
  std::atomic<TID> tidCleanup{0};
  std::atomic<bool> fCleanupDone{false};
  std::atomic<bool> fReturned{false};  // the blocking call came back
  std::atomic<PBYTE> pbMem{nullptr};   // the block of a CMem on the victim's stack
};

void VictimCleanup(ULONG fFlag, ULONG_PTR ulData, ULONG_PTR) {
  Victim* p = reinterpret_cast<Victim*>(ulData);
  p->fCleanupFlag = fFlag;
  p->tidCleanup = YmGetThreadID();
  if (p->msCleanupDelay) DosSleep(p->msCleanupDelay);  // blocking calls no longer end it
  p->fCleanupDone = true;
}

void VictimThread(Victim* p) {
  YmAddThreadCleanup(VictimCleanup, reinterpret_cast<ULONG_PTR>(p), 0);
  CMem mem;
  mem.AddSize(100);
  p->pbMem = mem.Data();
  DosPostEventSem(p->hevReady);
  p->waits.Wait(p->block, p->hpipe);
  p->fReturned = true;
}

class KillFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosCreateEventSem(nullptr, &v.hevReady, 0, FALSE), NO_ERROR);
    v.waits.Create();
  }
  void TearDown() override {
    if (tid) {
      YmKillThread(tid, -1);
    }
    DosCloseEventSem(v.hevReady);
    DosCloseEventSem(v.waits.hevNever);
    DosReleaseMutexSem(v.waits.hmtxHeld);
    DosCloseMutexSem(v.waits.hmtxHeld);
    if (hfWriter) DosClose(hfWriter);
    if (v.hpipe) DosClose(v.hpipe);
    if (!strPipe.empty()) DosDeleteNPipe(strPipe.c_str());
  }

  // A pipe whose read end blocks: a writer is connected and writes nothing.
  void OpenEmptyPipe() {
    PPIB ppib = nullptr;
    DosGetInfoBlocks(nullptr, &ppib);
    strPipe = "\\PIPE\\ymcore_kill_" + std::to_string(ppib ? ppib->pib_ulpid : 0);
    ASSERT_EQ(DosCreateNPipe(strPipe.c_str(), &v.hpipe, NP_ACCESS_INBOUND, NP_WAIT, 4096, 4096, 0),
              NO_ERROR);
    ASSERT_EQ(DosConnectNPipe(v.hpipe), NO_ERROR);
    char szPath[512];
    ASSERT_EQ(DosQueryNPipePath(strPipe.c_str(), szPath, sizeof szPath), NO_ERROR);
    ULONG ulAction = 0;
    ASSERT_EQ(DosOpen(szPath, &hfWriter, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
  }

  void StartVictim(EKillWait block) {
    v.block = block;
    if (block == EKillWait::PipeRead) OpenEmptyPipe();
    ASSERT_NE(YmCreateThread(&tid, VictimThread, 65536, &v), 0u);
    tidStarted = tid;
    ASSERT_EQ(DosWaitEventSem(v.hevReady, 10000), NO_ERROR);
    DosSleep(30);  // let it reach its blocking call
  }

  void ExpectCleanedUp() {
    EXPECT_TRUE(v.fCleanupDone);
    EXPECT_EQ(v.fCleanupFlag, 1u);
    EXPECT_EQ(v.tidCleanup, tidStarted);  // ran on the dying thread
    EXPECT_EQ(tid, 0u);                   // the owner's ID variable
    EXPECT_FALSE(v.fReturned);            // the blocking call never came back
    EXPECT_FALSE(YmIsHeapBlock(v.pbMem.load()));  // the CMem's cleanup released it
    TID tidWait = tidStarted;
    EXPECT_EQ(DosWaitThread(&tidWait, DCWW_NOWAIT), ERROR_INVALID_THREADID);
  }

  void WaitForEnd() {
    TID tidWait = tidStarted;
    DosWaitThread(&tidWait, DCWW_WAIT);
  }

  Victim v;
  TID tid = 0;
  TID tidStarted = 0;
  HFILE hfWriter = 0;
  std::string strPipe;
};

class YmKillThreadBlocked : public KillFixture, public ::testing::WithParamInterface<EKillWait> {};

TEST_P(YmKillThreadBlocked, TimeOut1000RunsTheCleanupsBeforeReturningZero) {
  StartVictim(GetParam());
  EXPECT_EQ(YmKillThread(tidStarted, 1000), NO_ERROR);
  ExpectCleanedUp();
}

TEST_P(YmKillThreadBlocked, NoTimeLimitWaitsUntilTheThreadIsGone) {
  StartVictim(GetParam());
  // Without limit the first answer other than 294 is returned: the thread
  // no longer exists.
  EXPECT_EQ(YmKillThread(tidStarted, -1), ERROR_INVALID_THREADID);
  ExpectCleanedUp();
}

INSTANTIATE_TEST_SUITE_P(Blocks, YmKillThreadBlocked,
                         ::testing::Values(EKillWait::EventWait, EKillWait::MutexWait, EKillWait::Sleep,
                                           EKillWait::PipeRead),
                         [](const ::testing::TestParamInfo<EKillWait>& i) {
                           return std::string(KillWaitName(i.param));
                         });

TEST_F(KillFixture, TimeOutZeroAnswersNotTerminated) {
  v.msCleanupDelay = 300;  // the thread is certainly still ending
  StartVictim(EKillWait::Sleep);
  EXPECT_EQ(YmKillThread(tidStarted, 0), ERROR_THREAD_NOT_TERMINATED);
  WaitForEnd();
  ExpectCleanedUp();
}

TEST_F(KillFixture, ThreadOutlivingTheTimeOutAnswersNotTerminated) {
  v.msCleanupDelay = 1500;
  StartVictim(EKillWait::EventWait);
  ULONG msStart = 0, msEnd = 0;
  DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &msStart, sizeof msStart);
  EXPECT_EQ(YmKillThread(tidStarted, 1000), ERROR_THREAD_NOT_TERMINATED);
  DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &msEnd, sizeof msEnd);
  EXPECT_GE(msEnd - msStart, 950u);  // it waited for the time-out
  WaitForEnd();
  ExpectCleanedUp();
}

TEST_F(KillFixture, OtherNegativeTimeOutChecksOnce) {
  v.msCleanupDelay = 300;
  StartVictim(EKillWait::Sleep);
  EXPECT_EQ(YmKillThread(tidStarted, -2), ERROR_THREAD_NOT_TERMINATED);
  WaitForEnd();
  ExpectCleanedUp();
}

void ReturnAtOnce() {}

class YmKillThreadEnded : public ::testing::TestWithParam<LONG> {};

TEST_P(YmKillThreadEnded, ReturnsTheKillErrorUnchanged) {
  TID tid = 0;
  const TID tidNew = YmCreateThread(&tid, ReturnAtOnce, 16384);
  ASSERT_NE(tidNew, 0u);
  TID tidWait = tidNew;
  DosWaitThread(&tidWait, DCWW_WAIT);
  EXPECT_EQ(YmKillThread(tidNew, GetParam()), ERROR_INVALID_THREADID);
  EXPECT_EQ(YmKillThread(0, tidNew, GetParam()), ERROR_INVALID_THREADID);
}

INSTANTIATE_TEST_SUITE_P(TimeOuts, YmKillThreadEnded, ::testing::Values(0, 1000, -1, -2));

TEST(YmKillThread, TheCallingThreadCannotKillItself) {
  EXPECT_EQ(YmKillThread(YmGetThreadID(), 1000), ERROR_INVALID_THREADID);
}

// A kill that arrives inside a must-complete section acts when it is left.
struct Deferred {
  HEV hevReady = 0;
  std::atomic<bool> fSectionDone{false};
  std::atomic<bool> fAfterSection{false};
};

void DeferredThread(Deferred* p) {
  ULONG ulNesting = 0;
  DosEnterMustComplete(&ulNesting);
  DosPostEventSem(p->hevReady);
  DosSleep(300);
  p->fSectionDone = true;
  DosExitMustComplete(&ulNesting);
  DosSleep(60000);
  p->fAfterSection = true;
}

TEST(YmKillThread, WaitsForAMustCompleteSection) {
  Deferred d;
  ASSERT_EQ(DosCreateEventSem(nullptr, &d.hevReady, 0, FALSE), NO_ERROR);
  TID tid = 0;
  const TID tidNew = YmCreateThread(&tid, DeferredThread, 16384, &d);
  ASSERT_NE(tidNew, 0u);
  DosWaitEventSem(d.hevReady, 10000);
  EXPECT_EQ(YmKillThread(tidNew, 1000), NO_ERROR);
  EXPECT_TRUE(d.fSectionDone);
  EXPECT_FALSE(d.fAfterSection);
  EXPECT_EQ(tid, 0u);
  DosCloseEventSem(d.hevReady);
}

}  // namespace
