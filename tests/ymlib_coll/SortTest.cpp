// CSort: page splitting, positions, orders of insert, find and remove, the
// page size rule, and a derived compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Sort.h"

namespace {

// A 16-byte element: a big-endian key (so that the byte comparison orders it
// numerically), then a payload that tells elements with equal keys apart.
struct Elem {
  // Must stay the first member, since the helpers pass a 4-byte key that is compared with the
  // start of the element.
  BYTE abKey[4];
  ULONG ulPayload;
  ULONG aulPad[2];
};
// The page counts expected below depend on this size: 8192 / 16 gives 512 elements to a page.
static_assert(sizeof(Elem) == 16, "16-byte elements");

// Stores the key with its highest byte first and leaves the padding zeroed.
Elem Make(ULONG ulKey, ULONG ulPayload = 0) {
  Elem e{};
  e.abKey[0] = static_cast<BYTE>(ulKey >> 24);
  e.abKey[1] = static_cast<BYTE>(ulKey >> 16);
  e.abKey[2] = static_cast<BYTE>(ulKey >> 8);
  e.abKey[3] = static_cast<BYTE>(ulKey);
  e.ulPayload = ulPayload;
  return e;
}

// Reverses the key layout of Make. It reads just the first four bytes, so it also serves the test
// with 4-byte elements.
ULONG KeyOf(const void* pv) {
  const BYTE* p = static_cast<const BYTE*>(pv);
  return (ULONG(p[0]) << 24) | (ULONG(p[1]) << 16) | (ULONG(p[2]) << 8) | p[3];
}

// Valid for stored Elem records only; unlike KeyOf it reads past the first four bytes.
ULONG PayloadOf(const void* pv) { return static_cast<const Elem*>(pv)->ulPayload; }

// The same record serves as key and as element. Returns 1 when it was stored and 0 when an equal
// key was refused.
ULONG Insert(CSort& s, ULONG ulKey, ULONG ulPayload = 0, SORTPOS* pPos = nullptr) {
  Elem e = Make(ulKey, ulPayload);
  return s.Insert(&e, 4, &e, pPos);  // ordered by the key bytes alone
}

BOOL Find(CSort& s, ULONG ulKey, SORTPOS* pPos) {
  Elem e = Make(ulKey);
  return s.Find(&e, 4, pPos);
}

// Collects the keys through AtIndex, so comparing the result also checks that the global indexes
// map to the right pages.
std::vector<ULONG> Keys(CSort& s) {
  std::vector<ULONG> v;
  for (ULONG i = 0; i < s.GetCount(); i++) v.push_back(KeyOf(s.AtIndex(i)));
  return v;
}

std::vector<ULONG> PageCounts(const CSort& s) {
  std::vector<ULONG> v;
  for (ULONG i = 0; i < s.GetPageCount(); i++) v.push_back(s.GetPageElements(i));
  return v;
}

// The ## pastes a u onto each expected number to make it unsigned, so page and elem must be plain
// literals. The do-while makes the two checks one statement.
#define EXPECT_POS(pos, page, elem)  \
  do {                               \
    EXPECT_EQ((pos).ulPage, page##u); \
    EXPECT_EQ((pos).ulElem, elem##u); \
  } while (0)

TEST(CSort, EmptyArray) {
  CSort s(16, FALSE);
  // Preset to a wrong position to show that Find writes it even when the array is empty.
  SORTPOS pos = {7, 7};
  EXPECT_FALSE(Find(s, 5, &pos));
  EXPECT_POS(pos, 0, 0);
  EXPECT_EQ(s.At({0, 0}), nullptr);
  EXPECT_EQ(s.AtIndex(0), nullptr);
  EXPECT_EQ(s.GetPageCount(), 0u);
  EXPECT_EQ(s.GetPageSize(), 8192u);
  EXPECT_EQ(s.RemoveIndex(0), 0u);
  Elem e = Make(1);
  EXPECT_EQ(s.Remove(&e, 4), 0u);
}

TEST(CSort, FirstInsertCreatesOnePage) {
  CSort s(16, FALSE);
  SORTPOS pos;
  EXPECT_EQ(Insert(s, 42, 1, &pos), 1u);
  EXPECT_POS(pos, 0, 0);
  EXPECT_EQ(s.GetPageCount(), 1u);
  EXPECT_EQ(s.GetCount(), 1u);
  ASSERT_NE(s.At({0, 0}), nullptr);
  EXPECT_EQ(KeyOf(s.At({0, 0})), 42u);
  EXPECT_EQ(s.At({0, 1}), nullptr);
  EXPECT_EQ(s.At({1, 0}), nullptr);
}

TEST(CSort, PageOf512SixteenByteElementsSplitsOnTheNextInsert) {
  CSort s(16, FALSE);
  // Ascending keys 0 to 5110 fill one page exactly, without a split.
  for (ULONG i = 0; i < 512; i++) ASSERT_EQ(Insert(s, 10 * i), 1u);
  EXPECT_EQ(PageCounts(s), (std::vector<ULONG>{512}));

  // Larger than every element: behind the split point, so into the new page.
  SORTPOS pos;
  // The full page is split into 256 and 256. The new element belongs at old position 512, which is
  // 512 - 256 = 256 in the new page.
  ASSERT_EQ(Insert(s, 100000, 0, &pos), 1u);
  EXPECT_EQ(PageCounts(s), (std::vector<ULONG>{256, 257}));
  EXPECT_POS(pos, 1, 256);
  EXPECT_EQ(KeyOf(s.At({1, 0})), 2560u);
  EXPECT_EQ(KeyOf(s.At({0, 255})), 2550u);
  EXPECT_EQ(KeyOf(s.At({1, 256})), 100000u);
}

TEST(CSort, SplitKeepsAnEarlyInsertInTheOldPage) {
  CSort s(16, FALSE);
  for (ULONG i = 0; i < 512; i++) ASSERT_EQ(Insert(s, 10 * i + 10), 1u);
  SORTPOS pos;
  // Smaller than the first key, 10, so it goes into the old page, and that page ends up with the
  // extra element.
  ASSERT_EQ(Insert(s, 5, 0, &pos), 1u);
  EXPECT_POS(pos, 0, 0);
  EXPECT_EQ(PageCounts(s), (std::vector<ULONG>{257, 256}));
  // Exactly at the split point: stays at the end of the old page.
  CSort t(16, FALSE);
  for (ULONG i = 0; i < 512; i++) ASSERT_EQ(Insert(t, 10 * i), 1u);
  // Its position, 256, equals the split point. It could go to the end of page 0 or the start of
  // page 1, and this fixes the choice.
  ASSERT_EQ(Insert(t, 2555, 0, &pos), 1u);  // between elements 255 and 256
  EXPECT_POS(pos, 0, 256);
  EXPECT_EQ(PageCounts(t), (std::vector<ULONG>{257, 256}));
  EXPECT_EQ(KeyOf(t.At({1, 0})), 2560u);
}

// Reads the bytes a page leaves free behind its used ones.
class CInspect : public CSort {
 public:
  CInspect() : CSort(16, FALSE) {}
  std::vector<std::pair<PBYTE, ULONG>> pages;

 protected:
  // Keeps the raw page addresses, which are good only as long as the array is not changed
  // afterwards.
  void PageProc(PVOID pData, ULONG cbUsed) override {
    pages.push_back({static_cast<PBYTE>(pData), cbUsed});
  }
};

TEST(CSort, SplitFillsTheVacatedBytesWith0xEE) {
  CInspect s;
  // 513 inserts are one more than a page holds, so there is exactly one split.
  for (ULONG i = 0; i < 513; i++) ASSERT_EQ(Insert(s, i), 1u);
  s.DoAllPages();
  ASSERT_EQ(s.pages.size(), 2u);
  EXPECT_EQ(s.pages[0].second, 256u * 16);
  EXPECT_EQ(s.pages[1].second, 257u * 16);
  // The old page kept its allocation (8192 + 16 rounded up), now holding
  // 4096 bytes: the 4096 bytes behind them are the moved half, overwritten.
  const PBYTE p = s.pages[0].first + 4096;
  // Reads behind the used bytes but still within the page's allocation.
  EXPECT_TRUE(std::all_of(p, p + 4096, [](BYTE b) { return b == 0xEE; }));
}

TEST(CSort, FindPositions) {
  CSort s(16, FALSE);
  for (ULONG i = 1; i <= 600; i++) ASSERT_EQ(Insert(s, 10 * i), 1u);  // 10 .. 6000
  // The insert of element 513 split the page and left 256 behind; the rest went to page 1. Key 10
  // * i therefore has index i - 1: 3000 is index 299, which is element 299 - 256 = 43 of page 1.
  ASSERT_EQ(PageCounts(s), (std::vector<ULONG>{256, 344}));
  SORTPOS pos;
  struct {
    ULONG ulKey;
    BOOL fFound;
    ULONG ulPage, ulElem;
  } cases[] = {
      {5, FALSE, 0, 0},      // smaller than every element
      {10, TRUE, 0, 0},      // first element of the first page
      {15, FALSE, 0, 1},
      {2560, TRUE, 0, 255},  // last element of page 0
      {2565, FALSE, 1, 0},   // between the pages: start of the next one
      {2570, TRUE, 1, 0},    // first element of page 1
      {3000, TRUE, 1, 43},
      {3001, FALSE, 1, 44},
      {6000, TRUE, 1, 343},  // last element of the last page
      {9999, FALSE, 1, 344}, // larger than every element: end of the last page
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(s, c.ulKey, &pos), c.fFound) << c.ulKey;
    EXPECT_EQ(pos.ulPage, c.ulPage) << c.ulKey;
    EXPECT_EQ(pos.ulElem, c.ulElem) << c.ulKey;
  }
}

TEST(CSort, RefusesAnEqualKeyWithoutDuplicates) {
  CSort s(16, FALSE);
  ASSERT_EQ(Insert(s, 7, 111), 1u);
  ASSERT_EQ(Insert(s, 9, 222), 1u);
  SORTPOS pos;
  // A refused insert still reports where the equal element is, and that element keeps its own
  // payload.
  EXPECT_EQ(Insert(s, 7, 333, &pos), 0u);
  EXPECT_POS(pos, 0, 0);
  EXPECT_EQ(s.GetCount(), 2u);
  EXPECT_EQ(PayloadOf(s.AtIndex(0)), 111u);
  EXPECT_EQ(PayloadOf(s.AtIndex(1)), 222u);
}

TEST(CSort, DuplicatesAllowedKeepEveryCopy) {
  CSort s(16, TRUE);
  // Key 500 is stored 501 times: for the 500 multiples of 3 below 1500, and for i = 500 itself,
  // which is not one of them.
  for (ULONG i = 0; i < 1500; i++) ASSERT_EQ(Insert(s, i % 3 == 0 ? 500 : i, i), 1u);
  EXPECT_EQ(s.GetCount(), 1500u);
  std::vector<ULONG> keys = Keys(s);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  Elem e = Make(500);
  SORTPOS first, last;
  ASSERT_TRUE(s.FindFirst(&e, 4, &first));
  ASSERT_TRUE(s.FindLast(&e, 4, &last));
  ULONG ulFirst = s.IndexOf(first), ulLast = s.IndexOf(last);
  size_t nExpected = std::count(keys.begin(), keys.end(), 500u);
  // The copies must lie side by side, with FindFirst and FindLast on the two ends of the run.
  EXPECT_EQ(ulLast - ulFirst + 1, nExpected);
  // Both neighbours exist, as keys below and above 500 were inserted, so neither AtIndex call
  // leaves the array.
  EXPECT_NE(KeyOf(s.AtIndex(ulFirst - 1)), 500u);
  EXPECT_NE(KeyOf(s.AtIndex(ulLast + 1)), 500u);
  // Removing by key takes one copy at a time.
  ULONG ulRemoved = 0;
  while (s.Remove(&e, 4)) ulRemoved++;
  EXPECT_EQ(ulRemoved, nExpected);
  EXPECT_FALSE(s.FindFirst(&e, 4, &first));
}

TEST(CSort, RandomOrderMatchesASet) {
  CSort s(16, FALSE);
  std::set<ULONG> ref;
  // A fixed seed makes every run use the same keys.
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; i++) {
    ULONG ulKey = rng() % 50000;
    bool fNew = ref.insert(ulKey).second;
    // The set tells whether the key is new, which is what Insert must return. The payload repeats
    // the key so that the lookups below can check the whole element.
    ASSERT_EQ(Insert(s, ulKey, ulKey), fNew ? 1u : 0u) << ulKey;
  }
  EXPECT_EQ(s.GetCount(), ref.size());
  EXPECT_EQ(Keys(s), std::vector<ULONG>(ref.begin(), ref.end()));
  for (ULONG ulPage = 0; ulPage < s.GetPageCount(); ulPage++) {
    EXPECT_GE(s.GetPageElements(ulPage), 1u);
    EXPECT_LE(s.GetPageElements(ulPage), 512u);
  }
  // Every key is found at its rank; absent keys are not found and their
  // position is their insertion rank.
  ULONG ulRank = 0;
  for (ULONG ulKey : ref) {
    SORTPOS pos;
    ASSERT_TRUE(Find(s, ulKey, &pos)) << ulKey;
    ASSERT_EQ(s.IndexOf(pos), ulRank) << ulKey;
    ASSERT_EQ(PayloadOf(s.At(pos)), ulKey);
    ulRank++;
  }
  for (ULONG ulKey = 0; ulKey < 50000; ulKey += 7) {
    if (ref.count(ulKey)) continue;
    SORTPOS pos;
    ASSERT_FALSE(Find(s, ulKey, &pos));
    // The number of smaller keys in the set, which is the index the absent key would get.
    ULONG ulExpected = static_cast<ULONG>(std::distance(ref.begin(), ref.lower_bound(ulKey)));
    ASSERT_EQ(s.IndexOf(pos), ulExpected) << ulKey;
  }
}

TEST(CSort, RandomRemovalsKeepOrderAndIndexes) {
  CSort s(16, FALSE);
  std::set<ULONG> ref;
  for (ULONG i = 0; i < 5000; i++) {
    ASSERT_EQ(Insert(s, i * 3), 1u);
    ref.insert(i * 3);
  }
  std::mt19937 rng(99);
  for (int i = 0; i < 3000; i++) {
    if (i % 2) {
      // At most 3000 of the 5000 elements are removed, so the count never reaches 0 here.
      ULONG ulIndex = rng() % s.GetCount();
      auto it = std::next(ref.begin(), ulIndex);
      // Compared before the removal, while array and set still hold the same elements.
      ASSERT_EQ(KeyOf(s.AtIndex(ulIndex)), *it);
      ASSERT_EQ(s.RemoveIndex(ulIndex), 1u);
      ref.erase(it);
    } else {
      ULONG ulKey = (rng() % 5000) * 3;
      Elem e = Make(ulKey);
      // The key may already be gone, in which case both sides must report 0. The erase in the
      // expected value also keeps the set in step.
      ASSERT_EQ(s.Remove(&e, 4), ref.erase(ulKey) ? 1u : 0u) << ulKey;
    }
  }
  EXPECT_EQ(Keys(s), std::vector<ULONG>(ref.begin(), ref.end()));
  ULONG ulSum = 0;
  for (ULONG n : PageCounts(s)) {
    EXPECT_GT(n, 0u);  // emptied pages leave the directory
    ulSum += n;
  }
  EXPECT_EQ(ulSum, s.GetCount());
}

TEST(CSort, IndexesFollowInsertsIntoEarlierPages) {
  CSort s(16, FALSE);
  for (ULONG i = 0; i < 2000; i++) ASSERT_EQ(Insert(s, 1000 + i), 1u);
  ASSERT_GE(s.GetPageCount(), 4u);
  EXPECT_EQ(KeyOf(s.AtIndex(1999)), 2999u);  // brings the indexes up to date
  // Ten elements ahead of all others move every later index by 10, so 1000 is now at index 10 and
  // 2999 at 2009. Page indexes left over from the earlier lookup would give wrong elements.
  for (ULONG i = 0; i < 10; i++) ASSERT_EQ(Insert(s, 10 * i), 1u);  // into page 0
  std::vector<ULONG> keys = Keys(s);
  ASSERT_EQ(keys.size(), 2010u);
  EXPECT_EQ(keys[10], 1000u);
  EXPECT_EQ(keys[2009], 2999u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(s.AtIndex(2010), nullptr);
}

TEST(CSort, RemovingEverythingReleasesThePages) {
  CSort s(16, FALSE);
  for (ULONG i = 0; i < 1200; i++) ASSERT_EQ(Insert(s, i), 1u);
  // With ascending keys each split leaves a page of 256 behind, and the last page keeps the rest:
  // 1200 - 3 * 256 = 432.
  ASSERT_EQ(PageCounts(s), (std::vector<ULONG>{256, 256, 256, 432}));
  for (ULONG i = 0; i < 1200; i++) ASSERT_EQ(s.RemoveIndex(0), 1u) << i;
  EXPECT_EQ(s.GetCount(), 0u);
  EXPECT_EQ(s.GetPageCount(), 0u);
  EXPECT_EQ(s.At({0, 0}), nullptr);
  ASSERT_EQ(Insert(s, 3), 1u);  // and it starts over
  EXPECT_EQ(PageCounts(s), (std::vector<ULONG>{1}));
}

TEST(CSort, PageSizeGrowsFrom256PagesOn) {
  CSort s(16, FALSE);
  ULONG ulKey = 0;
  // Ascending keys again, so each split leaves 256 elements behind and adds a page at the end.
  while (s.GetPageCount() < 257) {
    ASSERT_EQ(Insert(s, ulKey++), 1u);
    if (s.GetPageCount() <= 256) {
      ASSERT_EQ(s.GetPageSize(), 8192u) << s.GetPageCount();
    }
  }
  // The split that made page 257 ran with 256 pages: (256 / 128) * 8192.
  EXPECT_EQ(s.GetPageSize(), 16384u);
  // The last page now fills to 1024 elements before it splits.
  while (s.GetPageCount() < 258) ASSERT_EQ(Insert(s, ulKey++), 1u);
  // The page of 1024 was halved, and the new key joined the upper half: 512 and 513.
  EXPECT_EQ(s.GetPageElements(256), 512u);
  EXPECT_EQ(s.GetPageElements(257), 513u);
  EXPECT_EQ(s.GetPageSize(), 16384u);
  // Removing pages brings the size back once fewer than 256 are left.
  while (s.GetPageCount() > 255) ASSERT_EQ(s.RemoveIndex(0), 1u);
  EXPECT_EQ(s.GetPageSize(), 8192u);
  EXPECT_EQ(KeyOf(s.AtIndex(0)), 3u * 256);  // three pages of 256 went
  EXPECT_EQ(KeyOf(s.AtIndex(s.GetCount() - 1)), ulKey - 1);
}

TEST(CSort, AppendKeepsTheGivenOrderAndSplits) {
  CSort s(16, FALSE);
  std::vector<Elem> v;
  for (ULONG i = 0; i < 1100; i++) v.push_back(Make(2 * i));
  // The 5 extra bytes do not make a whole element and are ignored: 17605 / 16 gives 1100.
  EXPECT_EQ(s.Append(v.data(), static_cast<ULONG>(v.size() * sizeof(Elem)) + 5), 1100u);
  EXPECT_EQ(s.GetCount(), 1100u);
  EXPECT_EQ(PageCounts(s), (std::vector<ULONG>{256, 256, 256, 332}));
  SORTPOS pos;
  // Works because the appended data was already ascending; key 2 * i sits at index i.
  EXPECT_TRUE(Find(s, 1000, &pos));
  EXPECT_EQ(s.IndexOf(pos), 500u);
  EXPECT_EQ(Insert(s, 1001), 1u);
  EXPECT_EQ(KeyOf(s.AtIndex(501)), 1001u);
  EXPECT_EQ(s.Append(nullptr, 32), 0u);
}

TEST(CSort, CopyHoldsTheSameElements) {
  // The target starts with another element size and duplicate rule, to show that Copy takes over
  // both.
  CSort s(16, TRUE), t(4, FALSE);
  // 7919 shares no factor with 1500, so the keys are a permutation of 0 to 1499 and arrive out of
  // order.
  for (ULONG i = 0; i < 1500; i++) ASSERT_EQ(Insert(s, (i * 7919) % 1500, i), 1u);
  t.Copy(s);
  EXPECT_EQ(t.GetElementSize(), 16u);
  EXPECT_TRUE(t.AllowsDuplicates());
  EXPECT_EQ(Keys(t), Keys(s));
  for (ULONG i = 0; i < 1500; i++) ASSERT_EQ(PayloadOf(t.AtIndex(i)), PayloadOf(s.AtIndex(i)));
  // Independent storage.
  s.Clear();
  EXPECT_EQ(t.GetCount(), 1500u);
  // Copying onto itself must not empty the array first.
  t.Copy(t);
  EXPECT_EQ(t.GetCount(), 1500u);
}

class CCountUntil : public CSort {
 public:
  CCountUntil() : CSort(16, FALSE) {}
  ULONG ulStopKey = 0, ulCalls = 0, cbPages = 0, ulPageCalls = 0;

 protected:
  ULONG ElementProc(PVOID pElement, ULONG) override {
    ulCalls++;
    // A nonzero result makes DoUntil stop at this element.
    return KeyOf(pElement) == ulStopKey;
  }
  void PageProc(PVOID, ULONG cbUsed) override {
    ulPageCalls++;
    cbPages += cbUsed;
  }
};

TEST(CSort, PageAndElementProcedures) {
  CCountUntil s;
  for (ULONG i = 0; i < 1000; i++) ASSERT_EQ(Insert(s, i), 1u);
  s.ulStopKey = 700;
  // DoUntil returns the index of the element it stopped at. Keys 0 to 700 were visited, hence 701
  // calls.
  EXPECT_EQ(s.DoUntil(), 700u);
  EXPECT_EQ(s.ulCalls, 701u);
  s.ulStopKey = 5000;
  // No element has this key, so the walk reaches the end and returns the count.
  EXPECT_EQ(s.DoUntil(), 1000u);
  s.DoAllPages();
  EXPECT_EQ(s.ulPageCalls, s.GetPageCount());
  EXPECT_EQ(s.cbPages, 1000u * 16);
  // The base procedures do nothing and stop nowhere.
  CSort t(16, FALSE);
  ASSERT_EQ(Insert(t, 1), 1u);
  EXPECT_EQ(t.DoUntil(), 1u);
  t.DoAllPages();
}

// A dictionary like the argument parser's: the key is a text, the element a
// record that holds the text's offset in a names buffer.
struct NameRec {
  ULONG ulOffset, ulId, ulType, ulIndex;
};

class CNames : public CSort {
 public:
  CNames() : CSort(sizeof(NameRec), FALSE) {}
  std::string names;
  BOOL Add(const std::string& s, ULONG ulId) {
    // The offset is taken before the text is appended, so it points to where the new name will
    // start.
    NameRec r = {static_cast<ULONG>(names.size()), ulId, 0, 0};
    SORTPOS pos;
    // Looked up first, so that a refused name does not leave its text in the buffer.
    if (Find(s.c_str(), static_cast<ULONG>(s.size()), &pos)) return FALSE;
    names += s;
    // Compare and NameAt read the names as C strings and need the terminator.
    names += '\0';
    return Insert(s.c_str(), static_cast<ULONG>(s.size()), &r);
  }
  // The pointer is valid only until the next Add, which may move the buffer.
  const char* NameAt(ULONG i) { return names.c_str() + static_cast<NameRec*>(AtIndex(i))->ulOffset; }

 protected:
  // The two sides differ in form: the key is plain text with a length, the element a record whose
  // text has to be fetched from the buffer.
  LONG Compare(const void* pKey, ULONG cbKey, const void* pElement) override {
    const char* pszName = names.c_str() + static_cast<const NameRec*>(pElement)->ulOffset;
    ULONG cbName = static_cast<ULONG>(std::strlen(pszName));
    // Compares the common length only. If that part is equal, the shorter text comes first, so
    // "/R" sorts before "/REXX" and "" before everything.
    int i = std::memcmp(pKey, pszName, std::min(cbKey, cbName));
    if (i) return i < 0 ? -1 : 1;
    return cbKey < cbName ? -1 : (cbKey > cbName ? 1 : 0);
  }
};

TEST(CSort, DerivedCompareOrdersRecordsByTheirNames) {
  CNames d;
  const char* names[] = {"/R", "/F", "/REXX", "", "/M", "EXCDUMP", "/CFN"};
  for (ULONG i = 0; i < 7; i++) ASSERT_TRUE(d.Add(names[i], i));
  EXPECT_FALSE(d.Add("/REXX", 99));
  ASSERT_EQ(d.GetCount(), 7u);
  // Plain byte order: a slash is lower than a letter, which puts "EXCDUMP" last.
  const char* sorted[] = {"", "/CFN", "/F", "/M", "/R", "/REXX", "EXCDUMP"};
  for (ULONG i = 0; i < 7; i++) EXPECT_STREQ(d.NameAt(i), sorted[i]);
  SORTPOS pos;
  ASSERT_TRUE(d.Find("/M", 2, &pos));
  // The id is the insertion index, and "/M" was the fifth name.
  EXPECT_EQ(static_cast<NameRec*>(d.At(pos))->ulId, 4u);
  EXPECT_FALSE(d.Find("/RE", 3, &pos));  // a match needs equal length
}

TEST(CSort, BaseCompareOnFourByteElementsAndShortKeys) {
  CSort s(4, FALSE);
  const ULONG values[] = {0x01020304, 0x01000000, 0xFF000000, 0x00FFFFFF};
  for (ULONG v : values) {
    BYTE ab[4] = {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)};
    ASSERT_EQ(s.Insert(ab, 4, ab), 1u);
  }
  std::vector<ULONG> keys = Keys(s);
  EXPECT_EQ(keys, (std::vector<ULONG>{0x00FFFFFF, 0x01000000, 0x01020304, 0xFF000000}));
  // A key shorter than the element compares over its own bytes.
  const BYTE abPrefix[1] = {0xFF};
  SORTPOS pos;
  // The single byte 0xFF matches the first byte of 0xFF000000, the last of the four elements.
  EXPECT_TRUE(s.Find(abPrefix, 1, &pos));
  EXPECT_EQ(s.IndexOf(pos), 3u);
}

TEST(CSort, RefusesWhatItCannotStore) {
  // With an element size of 0, Insert and Append must store nothing and return 0.
  CSort s(0, FALSE);
  BYTE b = 1;
  EXPECT_EQ(s.Insert(&b, 1, &b), 0u);
  EXPECT_EQ(s.Append(&b, 1), 0u);
  EXPECT_EQ(s.GetCount(), 0u);
  CSort t(16, FALSE);
  EXPECT_EQ(t.Insert(&b, 1, nullptr), 0u);
  EXPECT_EQ(t.GetCount(), 0u);
}

// Allocation that fails on demand.
class CFailing : public CSort {
 public:
  CFailing() : CSort(16, FALSE) {}
  // Clears while this class's overrides are still in force; inside the base destructor virtual
  // calls reach CSort's own versions.
  ~CFailing() override { Clear(); }
  bool fFail = false;
  ULONG ulAllocs = 0;

 protected:
  PVOID Alloc(ULONG cb) override {
    if (fFail) return nullptr;
    ulAllocs++;
    return CSort::Alloc(cb);
  }
};

TEST(CSort, AllocationFailureThrowsAndLeavesTheArrayIntact) {
  CFailing s;
  // Even keys 0 to 1022 fill the page, which leaves 101 as an absent key in the lower half.
  for (ULONG i = 0; i < 512; i++) ASSERT_EQ(Insert(s, 2 * i), 1u);
  s.fFail = true;
  bool fThrown = false;
  try {
    Insert(s, 101);  // needs a split, which needs memory
  } catch (unsigned long ul) {
    // The handler matches this exact type; an exception of another integer type would pass it by.
    fThrown = true;
    EXPECT_EQ(ul, 0ul);
  }
  EXPECT_TRUE(fThrown);
  EXPECT_EQ(s.GetCount(), 512u);
  EXPECT_EQ(PageCounts(s), (std::vector<ULONG>{512}));
  std::vector<ULONG> keys = Keys(s);
  for (ULONG i = 0; i < 512; i++) ASSERT_EQ(keys[i], 2 * i);
  s.fFail = false;
  EXPECT_EQ(Insert(s, 101), 1u);
  EXPECT_EQ(s.GetCount(), 513u);
  // The 51 even keys from 0 to 100 come before it. The retry works because the failed attempt
  // changed nothing.
  EXPECT_EQ(KeyOf(s.AtIndex(51)), 101u);
}

TEST(CSortBlock, ReservationSteps) {
  // The rows fit cb + 16 rounded up to a multiple of 4096: 4080 + 16 fills one step exactly, while
  // 4081 needs the next.
  struct {
    ULONG cb, cbReserved;
  } cases[] = {{0, 4096}, {1, 4096}, {4080, 4096}, {4081, 8192}, {8192, 12288}, {12272, 12288}};
  for (const auto& c : cases) EXPECT_EQ(CSortBlock::Reservation(c.cb), c.cbReserved) << c.cb;
  // Adding 16 here would pass the 32-bit limit and wrap to 0, so the size is refused instead.
  EXPECT_THROW(CSortBlock::Reservation(0xFFFFFFF0u), unsigned long);
}

TEST(CSortBlock, MovesOnlyWhenTooSmallOrFarTooLarge) {
  CSort owner(16, FALSE);
  CSortBlock b(&owner);
  b.SetSize(100);
  EXPECT_EQ(b.cbReserved, 4096u);
  // Marks the first 100 bytes; byte 99, the last of them, is checked after each move.
  std::memset(b.pData, 0x5A, 100);
  // Kept to tell whether the next SetSize moved the block.
  PBYTE pFirst = b.pData;
  b.SetSize(4080);
  EXPECT_EQ(b.pData, pFirst);  // still fits
  b.SetSize(10000);
  EXPECT_EQ(b.cbReserved, 12288u);
  EXPECT_EQ(b.pData[99], 0x5A);  // contents moved along
  b.SetSize(5000);
  EXPECT_EQ(b.cbReserved, 12288u);  // 8192 needed: only 4096 too many
  b.SetSize(4000);
  EXPECT_EQ(b.cbReserved, 4096u);  // 8192 too many: shrinks
  EXPECT_EQ(b.pData[99], 0x5A);
  EXPECT_EQ(b.cbUsed, 4000u);
  b.Release();
  EXPECT_EQ(b.pData, nullptr);
  EXPECT_EQ(b.cbReserved, 0u);
}

}  // namespace
