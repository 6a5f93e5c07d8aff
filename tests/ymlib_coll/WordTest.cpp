// CWord: sorted and appended word lists, fixed-size keys, removal with
// compaction, and the release of its memory when its thread ends.
#include <gtest/gtest.h>

#include <atomic>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Word.h"
#include "Thread.h"
#include "ThreadCleanup.h"

namespace {

// Exercises the word list CWord through sorted and appended additions, searches, removals, copies
// and the end of the owning thread. AddText stores the terminating zero as one extra byte that is
// not part of the key, FindText searches with the same key length, and Texts relies on the stored
// zero to read the words back. In a sorted list Add returns the position the word took, and Find
// leaves a position for GetLastPos whether or not it succeeds. The last tests leave a filled list
// behind on a thread and expect its memory to be gone once that thread has ended.
ULONG AddText(CWord& w, const char* psz) {
  return w.Add(psz, static_cast<ULONG>(std::strlen(psz)), 1);  // with its zero
}

BOOL FindText(CWord& w, const char* psz) {
  return w.Find(psz, static_cast<ULONG>(std::strlen(psz)));
}

std::vector<std::string> Texts(const CWord& w) {
  std::vector<std::string> v;
  for (ULONG i = 0; i < w.GetCount(); i++) v.push_back(static_cast<const char*>(w.GetWord(i)));
  return v;
}

TEST(CWord, SortedInsertPositions) {
  CWord w;
  EXPECT_EQ(AddText(w, "pear"), 0u);
  EXPECT_EQ(AddText(w, "apple"), 0u);
  EXPECT_EQ(AddText(w, "fig"), 1u);
  EXPECT_EQ(AddText(w, "zucchini"), 3u);
  EXPECT_EQ(AddText(w, "ap"), 0u);  // a prefix sorts first
  EXPECT_EQ(Texts(w), (std::vector<std::string>{"ap", "apple", "fig", "pear", "zucchini"}));
  // Position 1 holds "apple": five key bytes, and the zero counted separately as extra.
  EXPECT_EQ(w.GetKeyLength(1), 5u);
  EXPECT_EQ(w.GetExtraLength(1), 1u);
  EXPECT_EQ(w.GetWord(5), nullptr);
  EXPECT_EQ(w.GetKeyLength(5), 0u);
}

TEST(CWord, FindSetsTheInsertionPosition) {
  CWord w;
  for (const char* psz : {"b", "d", "f", "h"}) AddText(w, psz);
  // On a miss GetLastPos is where the word would have to go to keep the order: "c" falls between
  // "b" at 0 and "d" at 1, giving 1, and "i" lies past the end at 4.
  struct {
    const char* psz;
    BOOL fFound;
    ULONG ulPos;
  } cases[] = {{"a", FALSE, 0}, {"b", TRUE, 0}, {"c", FALSE, 1}, {"d", TRUE, 1},
               {"h", TRUE, 3},  {"i", FALSE, 4}, {"bb", FALSE, 1}, {"", FALSE, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(FindText(w, c.psz), c.fFound) << c.psz;
    EXPECT_EQ(w.GetLastPos(), c.ulPos) << c.psz;
  }
  CWord empty;
  EXPECT_FALSE(FindText(empty, "x"));
  EXPECT_EQ(empty.GetLastPos(), 0u);
}

// Add does not look for duplicates, so a caller that wants unique words has to call Find first.
TEST(CWord, EqualKeysAreStillAdded) {
  CWord w;
  AddText(w, "x");
  AddText(w, "x");
  EXPECT_EQ(w.GetCount(), 2u);
}

TEST(CWord, AppendModeKeepsTheOrderOfAddition) {
  CWord w(0, TRUE);
  EXPECT_EQ(AddText(w, "zeta"), 0u);
  EXPECT_EQ(AddText(w, "alpha"), 1u);
  EXPECT_EQ(AddText(w, "mu"), 2u);
  EXPECT_EQ(Texts(w), (std::vector<std::string>{"zeta", "alpha", "mu"}));
  // The word is in the list, but in append mode there is no order to search by. Find reports a
  // miss and sets the position to the count, the place of the next addition.
  EXPECT_FALSE(FindText(w, "alpha"));  // not searched
  EXPECT_EQ(w.GetLastPos(), 3u);
  // Records of any bytes, as the parser keeps its results.
  CWord r(0, TRUE);
  // The records contain zero bytes, so the length alone must delimit them and they are compared
  // with memcmp.
  const ULONG aul1[5] = {0xFFFFFFFF, 7, 0, 2, 0}, aul2[5] = {0, 3, 6, 1, 0};
  EXPECT_EQ(r.Add(aul1, sizeof aul1), 0u);
  EXPECT_EQ(r.Add(aul2, sizeof aul2), 1u);
  EXPECT_EQ(std::memcmp(r.GetWord(0), aul1, sizeof aul1), 0);
  EXPECT_EQ(std::memcmp(r.GetWord(1), aul2, sizeof aul2), 0);
}

TEST(CWord, SetAppendModeSwitches) {
  CWord w;
  w.SetAppendMode(TRUE);
  EXPECT_TRUE(w.GetAppendMode());
  AddText(w, "b");
  AddText(w, "a");
  EXPECT_EQ(Texts(w), (std::vector<std::string>{"b", "a"}));
}

TEST(CWord, FixedKeyFourComparesSignedIntegers) {
  CWord w(4);
  const LONG values[] = {5, -1, INT_MAX, -100, INT_MIN, 0, 7};
  for (LONG l : values) w.Add(&l, 4);
  std::vector<LONG> v;
  for (ULONG i = 0; i < w.GetCount(); i++) {
    LONG l;
    // Copying the bytes out avoids relying on the alignment of the address that GetWord returns.
    std::memcpy(&l, w.GetWord(i), 4);
    v.push_back(l);
  }
  EXPECT_EQ(v, (std::vector<LONG>{INT_MIN, -100, -1, 0, 5, 7, INT_MAX}));
  LONG l = 5;
  EXPECT_TRUE(w.Find(&l, 4));
  EXPECT_EQ(w.GetLastPos(), 4u);
  l = 6;
  // 6 belongs between 5 at position 4 and 7 at position 5, so the insertion position is 5.
  EXPECT_FALSE(w.Find(&l, 4));
  EXPECT_EQ(w.GetLastPos(), 5u);
  l = INT_MIN;
  EXPECT_TRUE(w.Find(&l, 4));
  EXPECT_EQ(w.GetLastPos(), 0u);
}

TEST(CWord, ByteOrderWithoutFixedKey) {
  // The same four-byte values as bytes: -1 (FF FF FF FF) sorts last.
  CWord w;
  const LONG values[] = {-1, 1};
  for (LONG l : values) w.Add(&l, 4);
  LONG l;
  std::memcpy(&l, w.GetWord(1), 4);
  EXPECT_EQ(l, -1);
}

TEST(CWord, CompareLimit) {
  CWord w;
  AddText(w, "abX");
  // The limit restricts the compared bytes, not the lengths. "abY" matches "abX" because both have
  // three bytes, while "abYY" agrees in "ab" but is longer and sorts behind it.
  w.SetCompareLimit(2);
  EXPECT_TRUE(FindText(w, "abY"));   // equal in the first two bytes and length
  EXPECT_FALSE(FindText(w, "abYY"));  // the longer key is greater
  EXPECT_EQ(w.GetLastPos(), 1u);
  w.Clear();
  AddText(w, "abX");
  EXPECT_FALSE(FindText(w, "abY"));  // Clear lifts the limit
}

TEST(CWord, RemoveCompactsTheTextBuffer) {
  CWord w;
  std::vector<std::string> words;
  for (int i = 0; i < 100; i++) {
    // Starting at 1000 gives every word eight characters, nine bytes with the zero. Text order
    // then equals numeric order, and byte totals are simple multiples of 9.
    std::string s = "word" + std::to_string(1000 + i);
    words.push_back(s);
    AddText(w, s.c_str());
  }
  ULONG cbFull = w.GetTextBytes();
  EXPECT_EQ(cbFull, 100u * 9);
  EXPECT_FALSE(w.Remove(100));
  // Remove words from the front: the dead bytes pile up until
  // they outnumber the live ones, then the buffer is rebuilt.
  for (int i = 0; i < 49; i++) ASSERT_TRUE(w.Remove(0));
  // After 49 removals 441 bytes are dead and 459 live, so the buffer still has its full 900 bytes.
  EXPECT_EQ(w.GetDeletedBytes(), 49u * 9);
  EXPECT_EQ(w.GetTextBytes(), cbFull);
  // The 50th removal makes 450 dead and 450 live bytes, which is not yet a majority. The 51st
  // makes 459 against 441 and triggers the rebuild, leaving 49 words.
  ASSERT_TRUE(w.Remove(0));
  ASSERT_TRUE(w.Remove(0));
  EXPECT_EQ(w.GetDeletedBytes(), 0u);
  EXPECT_EQ(w.GetTextBytes(), 49u * 9);
  EXPECT_EQ(Texts(w), std::vector<std::string>(words.begin() + 51, words.end()));
  EXPECT_TRUE(FindText(w, "word1075"));
  // word1075 was at position 75, and 51 words before it are gone.
  EXPECT_EQ(w.GetLastPos(), 24u);
  while (w.GetCount()) ASSERT_TRUE(w.Remove(w.GetCount() - 1));
  EXPECT_EQ(w.GetTextBytes(), 0u);
  EXPECT_EQ(AddText(w, "again"), 0u);
  EXPECT_EQ(Texts(w), (std::vector<std::string>{"again"}));
}

TEST(CWord, RefusesWhatItCannotStore) {
  CWord w;
  std::string sLong(65536, 'x');
  EXPECT_EQ(w.Add(sLong.data(), 65536), CWord::KWordError);
  EXPECT_EQ(w.Add(sLong.data(), 10, 65536), CWord::KWordError);
  EXPECT_EQ(w.Add(nullptr, 3), CWord::KWordError);
  EXPECT_EQ(w.GetCount(), 0u);
  // Key and extra length each have to stay below 65536, and the refused additions above must not
  // change the count.
  EXPECT_EQ(w.Add(sLong.data(), 65535), 0u);  // the largest key
  EXPECT_EQ(w.GetKeyLength(0), 65535u);
  // Null is accepted together with length zero. GetWord still returns a non-null address for this
  // empty word, as null stands for a position out of range.
  EXPECT_EQ(w.Add(nullptr, 0), 0u);  // the empty word sorts first
  ASSERT_NE(w.GetWord(0), nullptr);
  EXPECT_EQ(w.GetKeyLength(0), 0u);
}

TEST(CWord, CopyHoldsTheSameWords) {
  CWord w(0, TRUE), c;
  for (const char* psz : {"one", "two", "three"}) AddText(w, psz);
  // The source has a removed word in its middle when it is copied, which must not reappear in the
  // copy.
  w.Remove(1);
  c.Copy(w);
  EXPECT_TRUE(c.GetAppendMode());
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"one", "three"}));
  w.Clear();
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"one", "three"}));
}

TEST(CWord, RegistersOneCleanupAndWithdrawsIt) {
  PVOID pBlock;
  ULONG ulBefore = YmQueryThreadCleanups(&pBlock);
  {
    CWord w;
    ULONG ulWith = YmQueryThreadCleanups(&pBlock);
    // Just a rise is required, not a certain number of entries. Comparisons with ulBefore allow
    // for entries the thread already had.
    EXPECT_GT(ulWith, ulBefore);
    w.Clear();
    w.Clear();
    EXPECT_EQ(YmQueryThreadCleanups(&pBlock), ulWith);  // clearing does not pile up entries
  }
  EXPECT_EQ(YmQueryThreadCleanups(&pBlock), ulBefore);
}

// A thread that fills a list it does not destroy, then ends or sleeps.
struct ThreadCase {
  CWord* pWord;
  // Set after the last word is added. It is atomic because another thread polls it, and seeing 1
  // means that the list is complete.
  std::atomic<ULONG> fFilled;
  BOOL fSleep;
};

void FillAndEnd(ThreadCase* p) {
  p->pWord = new CWord;
  for (int i = 0; i < 200; i++) {
    std::string s = "w" + std::to_string(i);
    AddText(*p->pWord, s.c_str());
  }
  p->fFilled = 1;
  while (p->fSleep) DosSleep(20);
}

// Polls for at most 500 times 10 ms, about five seconds, and returns in either case. The caller
// has to check tid itself.
void WaitForEnd(const std::atomic<TID>& tid) {
  for (int i = 0; i < 500 && tid != 0; i++) DosSleep(10);
}

TEST(CWord, MemoryIsReleasedWhenItsThreadEnds) {
  ThreadCase tc = {nullptr, {0}, FALSE};
  // Atomic because this thread polls it while the new thread's end sets it to zero. The list is
  // read only after that.
  std::atomic<TID> tid{0};
  ASSERT_NE(YmCreateThread(&tid, FillAndEnd, 65536, &tc), 0u);
  WaitForEnd(tid);
  ASSERT_EQ(tid, 0u);
  ASSERT_NE(tc.pWord, nullptr);
  EXPECT_EQ(tc.pWord->GetCount(), 0u);
  EXPECT_EQ(tc.pWord->GetTextBytes(), 0u);
  EXPECT_EQ(tc.pWord->GetWord(0), nullptr);
  delete tc.pWord;  // nothing left to release; the entry is gone already
}

TEST(CWord, MemoryIsReleasedWhenItsThreadIsKilled) {
  ThreadCase tc = {nullptr, {0}, TRUE};
  TID tid = 0;
  ASSERT_NE(YmCreateThread(&tid, FillAndEnd, 65536, &tc), 0u);
  // Killing before the list is complete would make the count of 200 below uncertain, since
  // FillAndEnd adds the words one by one.
  for (int i = 0; i < 500 && !tc.fFilled; i++) DosSleep(10);
  ASSERT_TRUE(tc.fFilled);
  EXPECT_EQ(tc.pWord->GetCount(), 200u);
  EXPECT_EQ(YmKillThread(tid, 1000), 0u);
  // The count is read right after YmKillThread returns, so the cleanup must have run by then.
  EXPECT_EQ(tc.pWord->GetCount(), 0u);
  EXPECT_EQ(tc.pWord->GetTextBytes(), 0u);
  delete tc.pWord;
}

}  // namespace
