// The per-thread cleanup registry: order of the cleanups, removal rules,
// the page-wise growth of a thread's list block. Each case runs on a thread
// of its own so that it starts with an empty list.
#include <gtest/gtest.h>

#include <atomic>

#include <cstdio>
#include <vector>

#include "Malloc.h"
#include "Thread.h"

namespace {

struct Call {
  ULONG fFlag;
  ULONG_PTR ulData;
  ULONG_PTR ulValue;
  bool operator==(const Call& o) const {
    return fFlag == o.fFlag && ulData == o.ulData && ulValue == o.ulValue;
  }
};

std::vector<Call>* g_pCalls = nullptr;

void Record(ULONG fFlag, ULONG_PTR ulData, ULONG_PTR ulValue) {
  g_pCalls->push_back(Call{fFlag, ulData, ulValue});
}
void RecordOther(ULONG fFlag, ULONG_PTR ulData, ULONG_PTR ulValue) {
  g_pCalls->push_back(Call{fFlag + 100, ulData, ulValue});
}

// Runs pfn(pv) on a fresh library thread and waits for its end.
template <typename T>
void RunOnThread(void (*pfn)(T*), T* p) {
  std::atomic<TID> tid{0};
  ASSERT_NE(YmCreateThread(&tid, pfn, 65536, p), 0u);
  TID tidWait = tid;
  DosWaitThread(&tidWait, DCWW_WAIT);
}

struct OrderResult {
  std::vector<Call> calls;
};

void OrderBody(OrderResult* pr) {
  g_pCalls = &pr->calls;
  YmAddThreadCleanup(Record, 1, 10);  // first
  YmAddThreadCleanup(Record, 2, 20);  // second
  YmAddThreadCleanup(Record, 3, 30);  // third
  const YMCLEANUP extra = {Record, 99, 0};
  YmRunThreadCleanups(0, &extra);
  // The list was taken out: a second run finds nothing but the extra entry.
  YmRunThreadCleanups(0, nullptr);
}

TEST(ThreadCleanup, RunLastRegisteredFirstThenTheExtraEntry) {
  OrderResult r;
  RunOnThread(OrderBody, &r);
  const std::vector<Call> expected = {{0, 3, 30}, {0, 2, 20}, {0, 1, 10}, {0, 99, 0}};
  EXPECT_EQ(r.calls, expected);
}

struct RemoveCase {
  const char* pszName;
  bool fOther;  // remove with RecordOther instead of Record
  ULONG_PTR ulData;
  ULONG_PTR ulValue;
  std::vector<ULONG_PTR> remaining;  // data words of what runs, in run order
};

struct RemoveRun {
  const RemoveCase* pCase;
  std::vector<Call> calls;
};

void RemoveBody(RemoveRun* pr) {
  g_pCalls = &pr->calls;
  YmAddThreadCleanup(Record, 1, 7);
  YmAddThreadCleanup(Record, 2, 8);
  YmAddThreadCleanup(RecordOther, 3, 8);
  YmAddThreadCleanup(Record, 4, 7);
  YmRemoveThreadCleanup(pr->pCase->fOther ? RecordOther : Record, pr->pCase->ulData,
                        pr->pCase->ulValue);
  YmRunThreadCleanups(0, nullptr);
}

class ThreadCleanupRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(ThreadCleanupRemove, RemovesTheFirstMatchOnly) {
  RemoveRun r{&GetParam(), {}};
  RunOnThread(RemoveBody, &r);
  std::vector<ULONG_PTR> ran;
  for (const Call& c : r.calls) ran.push_back(c.ulData);
  EXPECT_EQ(ran, GetParam().remaining);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadCleanupRemove,
    ::testing::Values(RemoveCase{"DataZeroMatchesAnyData", false, 0, 0, {4, 3, 2}},
                      RemoveCase{"DataGiven", false, 2, 0, {4, 3, 1}},
                      RemoveCase{"ValueGivenDataZero", false, 0, 8, {4, 3, 1}},
                      RemoveCase{"BothGiven", false, 4, 7, {3, 2, 1}},
                      RemoveCase{"NoMatchForDataAndValue", false, 1, 8, {4, 3, 2, 1}},
                      RemoveCase{"OtherProcedure", true, 0, 0, {4, 2, 1}},
                      RemoveCase{"OtherProcedureWrongData", true, 1, 0, {4, 3, 2, 1}}),
    [](const ::testing::TestParamInfo<RemoveCase>& i) { return std::string(i.param.pszName); });

struct EmptyResult {
  ULONG cAfterAdd = 0;
  ULONG cAfterRemove = 99;
  PVOID pvAfterRemove = reinterpret_cast<PVOID>(1);
  std::vector<Call> calls;
};

void EmptyBody(EmptyResult* pr) {
  g_pCalls = &pr->calls;
  YmRemoveThreadCleanup(Record, 0, 0);  // no list yet: nothing happens
  YmAddThreadCleanup(Record, 5, 0);
  pr->cAfterAdd = YmQueryThreadCleanups(nullptr);
  YmRemoveThreadCleanup(Record, 5, 0);
  pr->cAfterRemove = YmQueryThreadCleanups(&pr->pvAfterRemove);
  YmRunThreadCleanups(0, nullptr);
}

TEST(ThreadCleanup, RemovingTheLastEntryReleasesTheBlock) {
  EmptyResult r;
  RunOnThread(EmptyBody, &r);
  EXPECT_EQ(r.cAfterAdd, 1u);
  EXPECT_EQ(r.cAfterRemove, 0u);
  EXPECT_EQ(r.pvAfterRemove, nullptr);
  EXPECT_TRUE(r.calls.empty());
}

// List blocks grow by whole pages and are copied only when they need one
// more page: a 32-bit count (padded to a word) and entries of three words.
constexpr ULONG kPerPage = YM_CLEANUP_ENTRIES_PER_PAGE;
constexpr ULONG kEntries = 3 * kPerPage;

ULONG PagesFor(ULONG cEntries) {
  const ULONG cb = YM_CLEANUP_ENTRIES_OFFSET + cEntries * static_cast<ULONG>(sizeof(YMCLEANUP));
  return (cb + 4095) / 4096;
}

struct PagesResult {
  std::vector<PVOID> apvBlock;  // the block after entry i + 1
  std::vector<ULONG> acbBlock;  // its size as the system reports it
  std::vector<PVOID> apvAfterRemove;
  std::vector<Call> calls;
};

void PagesBody(PagesResult* pr) {
  g_pCalls = &pr->calls;
  for (ULONG i = 1; i <= kEntries; ++i) {
    YmAddThreadCleanup(Record, i, 0);
    PVOID pv = nullptr;
    YmQueryThreadCleanups(&pv);
    ULONG cb = 0, fl = 0;
    DosQueryMem(pv, &cb, &fl);
    pr->apvBlock.push_back(pv);
    pr->acbBlock.push_back(cb);
  }
  for (ULONG i = 1; i < kEntries; ++i) {
    YmRemoveThreadCleanup(Record, i, 0);
    PVOID pv = nullptr;
    YmQueryThreadCleanups(&pv);
    pr->apvAfterRemove.push_back(pv);
  }
  YmRunThreadCleanups(0, nullptr);
}

TEST(ThreadCleanup, EntriesPerPageFollowTheEntrySize) {
  if (sizeof(ULONG_PTR) == 4) {
    EXPECT_EQ(kPerPage, 341u);  // 4 + 12 x 341 = 4096
    EXPECT_EQ(PagesFor(342), 2u);
  } else {
    EXPECT_EQ(kPerPage, 170u);  // 8 + 24 x 170 = 4088
    EXPECT_EQ(PagesFor(171), 2u);
    EXPECT_EQ(PagesFor(341), 2u);  // 8 + 24 x 341 = 8192
    EXPECT_EQ(PagesFor(342), 3u);
  }
}

TEST(ThreadCleanup, AnEntryBeyondTheLastPageMovesTheListAndRemovalNeverMovesItBack) {
  PagesResult r;
  RunOnThread(PagesBody, &r);
  ASSERT_EQ(r.apvBlock.size(), kEntries);
  EXPECT_EQ(r.acbBlock[0], 4096u);
  ULONG cMoves = 0;
  for (ULONG i = 1; i < kEntries; ++i) {
    const ULONG cEntries = i + 1;
    const bool fNewPage = PagesFor(cEntries) != PagesFor(cEntries - 1);
    if (fNewPage) {
      ++cMoves;
      EXPECT_NE(r.apvBlock[i], r.apvBlock[i - 1]) << "entry " << cEntries;
    } else {
      EXPECT_EQ(r.apvBlock[i], r.apvBlock[i - 1]) << "entry " << cEntries;
    }
    EXPECT_EQ(r.acbBlock[i], PagesFor(cEntries) * 4096) << "entry " << cEntries;
  }
  EXPECT_EQ(cMoves, 2u);  // to two pages, then to three
  // The 342nd entry crosses a page boundary.
  EXPECT_NE(r.apvBlock[341], r.apvBlock[340]);
  for (PVOID pv : r.apvAfterRemove) EXPECT_EQ(pv, r.apvBlock.back());
  // Only the last entry is left, and it survived the moves.
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0], (Call{0, kEntries, 0}));
}

TEST(ThreadCleanup, MovedListsKeepEveryEntryInOrder) {
  struct Body {
    static void Run(std::vector<Call>* pCalls) {
      g_pCalls = pCalls;
      for (ULONG i = 1; i <= kPerPage + 2; ++i) YmAddThreadCleanup(Record, i, i * 2);
      YmRunThreadCleanups(1, nullptr);
    }
  };
  std::vector<Call> calls;
  RunOnThread(Body::Run, &calls);
  ASSERT_EQ(calls.size(), kPerPage + 2);
  for (ULONG i = 0; i < calls.size(); ++i) {
    const ULONG_PTR ul = kPerPage + 2 - i;
    EXPECT_EQ(calls[i], (Call{1, ul, ul * 2}));
  }
}

// A cleanup procedure may add and remove entries itself.
void Reentrant(ULONG fFlag, ULONG_PTR, ULONG_PTR) {
  g_pCalls->push_back(Call{fFlag, 50, 0});
  YmAddThreadCleanup(Record, 51, 0);
  YmRemoveThreadCleanup(Record, 51, 0);
}

void ReentrantBody(std::vector<Call>* pCalls) {
  g_pCalls = pCalls;
  YmAddThreadCleanup(Record, 1, 0);
  YmAddThreadCleanup(Reentrant, 0, 0);
  YmRunThreadCleanups(0, nullptr);
  pCalls->push_back(Call{7, YmQueryThreadCleanups(nullptr), 0});
}

TEST(ThreadCleanup, ProceduresMayChangeTheRegistry) {
  std::vector<Call> calls;
  RunOnThread(ReentrantBody, &calls);
  const std::vector<Call> expected = {{0, 50, 0}, {0, 1, 0}, {7, 0, 0}};
  EXPECT_EQ(calls, expected);
}

struct ScopedResult {
  ULONG cInside = 0;
  ULONG cAfter = 99;
  std::vector<Call> calls;
};

void ScopedBody(ScopedResult* pr) {
  g_pCalls = &pr->calls;
  {
    CYmCleanup cleanup(Record, 8, 9);
    pr->cInside = YmQueryThreadCleanups(nullptr);
  }
  pr->cAfter = YmQueryThreadCleanups(nullptr);
}

TEST(ThreadCleanup, ScopedObjectWithdrawsThenCallsWithFlagZero) {
  ScopedResult r;
  RunOnThread(ScopedBody, &r);
  EXPECT_EQ(r.cInside, 1u);
  EXPECT_EQ(r.cAfter, 0u);
  const std::vector<Call> expected = {{0, 8, 9}};
  EXPECT_EQ(r.calls, expected);  // once, and not again at the thread's end
}

TEST(ThreadCleanup, ReadyMadeProceduresReleaseAndClearTheVariable) {
  PVOID pv = YmMalloc(nullptr, 100);
  PVOID pvCopy = pv;
  YmCleanupFree(1, reinterpret_cast<ULONG_PTR>(&pv), 0);
  EXPECT_EQ(pv, nullptr);
  EXPECT_FALSE(YmIsHeapBlock(pvCopy));

  HFILE hf = 0;
  ULONG ulAction = 0;
  ASSERT_EQ(DosOpen("/dev/null", &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
            NO_ERROR);
  const HFILE hfCopy = hf;
  YmCleanupCloseFile(1, reinterpret_cast<ULONG_PTR>(&hf), 0);
  EXPECT_EQ(hf, 0u);
  EXPECT_EQ(DosClose(hfCopy), ERROR_INVALID_HANDLE);  // closed already

  std::FILE* pf = std::fopen("/dev/null", "r");
  ASSERT_NE(pf, nullptr);
  YmCleanupCloseStream(1, reinterpret_cast<ULONG_PTR>(&pf), 0);
  EXPECT_EQ(pf, nullptr);
  YmCleanupCloseStream(1, reinterpret_cast<ULONG_PTR>(&pf), 0);  // nothing left to close
}

}  // namespace

namespace {

void PrintFlag(ULONG fFlag, ULONG_PTR ulData, ULONG_PTR) {
  std::fprintf(stderr, "cleanup %lu flag %lu\n", static_cast<unsigned long>(ulData),
               static_cast<unsigned long>(fFlag));
}

// A process that ends by a direct system exit runs the exiting thread's
// cleanups from its exit list, last registered first.
TEST(ThreadCleanupDeathTest, ADirectProcessExitRunsTheCleanups) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        YmAddThreadCleanup(PrintFlag, 1, 0);
        YmAddThreadCleanup(PrintFlag, 2, 0);
        DosExit(EXIT_PROCESS, 7);
      },
      ::testing::ExitedWithCode(7), "cleanup 2 flag 1\ncleanup 1 flag 1\n");
}

}  // namespace
