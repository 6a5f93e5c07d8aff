// YmCreateThread: the start handshake, the argument words, the end of a
// thread whose procedure returns.
#include <gtest/gtest.h>

#include <atomic>

#include "Thread.h"

namespace {

// Starts threads through YmCreateThread and YmCreateThreadWords and checks what the procedure
// received, what the caller's ID variable holds and which cleanup ran. The procedures report
// through structures on the test's stack or through global counters, so a test waits for the
// thread's end before it reads those results. GateThread also blocks on an event semaphore, which
// lets a test look at the thread while it exists. Such a test creates the semaphore before the
// thread, has it posted before it waits for the end, and closes it last.
void WaitForEnd(TID tid) {
  // DosWaitThread takes the ID by address and may write it back, so it gets a copy.
  TID tidWait = tid;
  DosWaitThread(&tidWait, DCWW_WAIT);
}

enum class Colour { Red = 3, Green = 9 };

// The defaults differ from the values that PassesSevenWordsInOrder sends, so a word that never
// arrived shows as a mismatch.
struct ArgsSeen {
  TID tidInside = 0;
  TID tidVariableInside = 0;
  const char* psz = nullptr;
  ULONG ul = 0;
  LONG l = 0;
  Colour colour = Colour::Red;
  USHORT us = 0;
  ULONG_PTR ulp = 0;
  const TID* ptidOwner = nullptr;
};

// pSeen is itself the first of the seven words. The structure belongs to the caller, which must
// keep it alive until the thread has ended.
void SevenWords(ArgsSeen* pSeen, const char* psz, ULONG ul, LONG l, Colour colour, USHORT us,
                ULONG_PTR ulp) {
  pSeen->tidInside = YmGetThreadID();
  pSeen->psz = psz;
  pSeen->ul = ul;
  pSeen->l = l;
  pSeen->colour = colour;
  pSeen->us = us;
  pSeen->ulp = ulp;
}

TEST(YmCreateThread, PassesSevenWordsInOrder) {
  ArgsSeen seen;
  static const char szText[] = "words";
  TID tid = 0;
  // The values sit near the limits of their types: 2^32 - 1, a negative LONG, the largest USHORT,
  // and a ULONG_PTR one below all ones. A word that was narrowed, lost its sign or changed places
  // would compare unequal.
  const TID tidNew = YmCreateThread(&tid, SevenWords, 16384, &seen, szText, 0xFFFFFFFFu, -42,
                                    Colour::Green, static_cast<USHORT>(65535),
                                    ~static_cast<ULONG_PTR>(0) - 1);
  ASSERT_NE(tidNew, 0u);
  WaitForEnd(tidNew);
  EXPECT_EQ(seen.tidInside, tidNew);
  // Compares addresses, not characters: the pointer itself has to come through.
  EXPECT_EQ(seen.psz, szText);
  EXPECT_EQ(seen.ul, 0xFFFFFFFFu);
  EXPECT_EQ(seen.l, -42);
  EXPECT_EQ(seen.colour, Colour::Green);
  EXPECT_EQ(seen.us, 65535u);
  EXPECT_EQ(seen.ulp, ~static_cast<ULONG_PTR>(0) - 1);
}

// Counts for the whole process, and two tests start NoWords, so each compares with a count taken
// just before its own start.
std::atomic<int> g_cNoArgs{0};
void NoWords() { ++g_cNoArgs; }

TEST(YmCreateThread, ProcedureWithoutArguments) {
  const int cBefore = g_cNoArgs;
  TID tid = 0;
  const TID tidNew = YmCreateThread(&tid, NoWords, 16384);
  ASSERT_NE(tidNew, 0u);
  WaitForEnd(tidNew);
  EXPECT_EQ(g_cNoArgs, cBefore + 1);
  EXPECT_EQ(tid, 0u);
}

// A procedure that blocks until released, so that the ID variable can be
// seen while the thread exists.
struct Gate {
  HEV hevGo = 0;
  // Where GateThread looks for its own ID: the variable given to YmCreateThread, or a constant
  // zero when the test gave none.
  const TID* ptid = nullptr;
  TID tidSeenInside = 0;
  // Preset to 99 so that a cleanup which never ran cannot pass the check for flag 1.
  std::atomic<ULONG> fCleanupFlag{99};
  std::atomic<TID> tidCleanup{0};
};

// ulData carries the Gate's address, the first of the two words given to YmAddThreadCleanup; the
// second is not needed.
void GateCleanup(ULONG fFlag, ULONG_PTR ulData, ULONG_PTR) {
  Gate* pGate = reinterpret_cast<Gate*>(ulData);
  pGate->fCleanupFlag = fFlag;
  pGate->tidCleanup = YmGetThreadID();
}

void GateThread(Gate* pGate) {
  // Registered before the wait, so the cleanup is in place by the time the semaphore lets the
  // thread go on to its end.
  YmAddThreadCleanup(GateCleanup, reinterpret_cast<ULONG_PTR>(pGate), 0);
  // Nothing here waits for the variable to be filled, so the ID is certain to be seen only if it
  // was stored before the procedure began.
  pGate->tidSeenInside = *pGate->ptid;
  DosWaitEventSem(pGate->hevGo, SEM_INDEFINITE_WAIT);
}

TEST(YmCreateThread, NormalEndClearsTheIdVariableAndRunsCleanupsWithFlagOne) {
  Gate gate;
  ASSERT_EQ(DosCreateEventSem(nullptr, &gate.hevGo, 0, FALSE), NO_ERROR);
  TID tid = 0;
  gate.ptid = &tid;
  const TID tidNew = YmCreateThread(&tid, GateThread, 16384, &gate);
  ASSERT_NE(tidNew, 0u);
  EXPECT_EQ(tid, tidNew);  // held before YmCreateThread returned
  TID tidWait = tidNew;
  // The semaphore has not been posted, so the thread must still exist; the check of tid above was
  // therefore made on a live thread.
  EXPECT_EQ(DosWaitThread(&tidWait, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
  DosPostEventSem(gate.hevGo);
  WaitForEnd(tidNew);
  EXPECT_EQ(gate.tidSeenInside, tidNew);  // the new thread saw its ID in the variable
  EXPECT_EQ(tid, 0u);
  EXPECT_EQ(gate.fCleanupFlag, 1u);
  EXPECT_EQ(gate.tidCleanup, tidNew);  // on the ending thread itself
  DosCloseEventSem(gate.hevGo);
}

TEST(YmCreateThread, NullIdVariable) {
  Gate gate;
  ASSERT_EQ(DosCreateEventSem(nullptr, &gate.hevGo, 0, FALSE), NO_ERROR);
  // GateThread reads through ptid unconditionally and needs something to point at, even though
  // YmCreateThread is given no variable.
  static const TID tidNone = 0;
  gate.ptid = &tidNone;
  const TID tidNew = YmCreateThread(nullptr, GateThread, 16384, &gate);
  ASSERT_NE(tidNew, 0u);
  DosPostEventSem(gate.hevGo);
  WaitForEnd(tidNew);
  EXPECT_EQ(gate.fCleanupFlag, 1u);
  EXPECT_EQ(gate.tidCleanup, tidNew);
  DosCloseEventSem(gate.hevGo);
}

std::atomic<int> g_cCalled{0};
void CountCall() { ++g_cCalled; }
// Ignores the words and calls the procedure bare, so g_cCalled tells whether the invoker was
// reached at all.
void InvokeCount(PFNYMTHREADPROC pfn, const ULONG_PTR*) { pfn(); }

TEST(YmCreateThread, MoreThanSevenWordsCallNothing) {
  const ULONG_PTR aul[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  TID tid = 0;
  const int cBefore = g_cCalled;
  // With eight words the start still succeeds and the thread still ends; a nonzero ID therefore
  // does not show that the procedure ran.
  const TID tidNew = YmCreateThreadWords(&tid, CountCall, InvokeCount, 16384, 8, aul);
  ASSERT_NE(tidNew, 0u);
  WaitForEnd(tidNew);
  EXPECT_EQ(g_cCalled, cBefore);
  EXPECT_EQ(tid, 0u);
  // Seven words do call it.
  const TID tidSeven = YmCreateThreadWords(&tid, CountCall, InvokeCount, 16384, 7, aul);
  ASSERT_NE(tidSeven, 0u);
  WaitForEnd(tidSeven);
  EXPECT_EQ(g_cCalled, cBefore + 1);
}

TEST(YmCreateThread, ManyThreadsOneAfterAnother) {
  // IDs are reused; every end must leave the registry consistent.
  for (int i = 0; i < 50; ++i) {
    // A fresh Gate for each round: as IDs are reused, a tidCleanup left from the round before
    // could otherwise satisfy the check.
    Gate gate;
    ASSERT_EQ(DosCreateEventSem(nullptr, &gate.hevGo, 0, TRUE), NO_ERROR);  // posted
    TID tid = 0;
    gate.ptid = &tid;
    // The thread does not block here and may be over before this returns, so tid can already be 0
    // and is not compared with tidNew.
    const TID tidNew = YmCreateThread(&tid, GateThread, 16384, &gate);
    ASSERT_NE(tidNew, 0u);
    WaitForEnd(tidNew);
    ASSERT_EQ(tid, 0u);
    ASSERT_EQ(gate.tidCleanup, tidNew);
    DosCloseEventSem(gate.hevGo);
  }
}

// The thread-end routine recovers from a trap of its own: here the owner's
// ID variable has become read-only, so that clearing it faults. The routine
// beeps and returns, the thread still ends and the process goes on.
TEST(YmCreateThread, ATrapInTheThreadEndRoutineIsRecovered) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the fault strikes inside ThreadSanitizer's atomic store (the ID variable is atomic), and the "
                  "recovery jumps out of it with the tool's internal lock held";
#endif
  // The ID variable gets a page of its own because protection applies to whole pages.
  PVOID pvPage = nullptr;
  ASSERT_EQ(DosAllocMem(&pvPage, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  PTID ptid = static_cast<PTID>(pvPage);
  Gate gate;
  ASSERT_EQ(DosCreateEventSem(nullptr, &gate.hevGo, 0, FALSE), NO_ERROR);
  gate.ptid = ptid;
  const TID tidNew = YmCreateThread(ptid, GateThread, 16384, &gate);
  ASSERT_NE(tidNew, 0u);
  EXPECT_EQ(*ptid, tidNew);
  // Must come after the start has stored the ID and before the post: earlier the store would
  // fault, later the thread might already have cleared the variable. GateThread only reads it,
  // which stays allowed.
  ASSERT_EQ(DosSetMem(pvPage, 4096, PAG_READ), NO_ERROR);
  DosPostEventSem(gate.hevGo);
  WaitForEnd(tidNew);
  EXPECT_EQ(gate.fCleanupFlag, 1u);  // the thread's own cleanups ran before
  EXPECT_EQ(*ptid, tidNew);          // the write did not happen
  TID tidWait = tidNew;
  // A live thread would give ERROR_THREAD_NOT_TERMINATED, so this code shows that the thread
  // really ended despite the trap.
  EXPECT_EQ(DosWaitThread(&tidWait, DCWW_NOWAIT), ERROR_INVALID_THREADID);
  DosCloseEventSem(gate.hevGo);
  DosFreeMem(pvPage);
  // Threads keep working afterwards.
  TID tid = 0;
  const int cBefore = g_cNoArgs;
  const TID tidNext = YmCreateThread(&tid, NoWords, 16384);
  ASSERT_NE(tidNext, 0u);
  WaitForEnd(tidNext);
  EXPECT_EQ(g_cNoArgs, cBefore + 1);
  EXPECT_EQ(tid, 0u);
}

TEST(YmGetThreadID, DiffersBetweenThreads) {
  const TID tidMain = YmGetThreadID();
  // The test's own thread needs a nonzero ID too, since 0 in an ID variable means that no thread
  // is there.
  EXPECT_NE(tidMain, 0u);
  ArgsSeen seen;
  TID tid = 0;
  const TID tidNew = YmCreateThread(&tid, SevenWords, 16384, &seen, "", 0u, 0, Colour::Red,
                                    static_cast<USHORT>(0), static_cast<ULONG_PTR>(0));
  WaitForEnd(tidNew);
  EXPECT_NE(seen.tidInside, tidMain);
  EXPECT_LT(seen.tidInside, 4096u);
}

}  // namespace
