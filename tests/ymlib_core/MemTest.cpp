// CMem: growth steps, insertion and deletion, clearing, copies, and the
// registration of its release with the creating thread.
#include <gtest/gtest.h>

#include <atomic>

#include <cstring>
#include <string>

#include "Malloc.h"
#include "Mem.h"
#include "Thread.h"

namespace {

// Tests the growing byte buffer CMem: how capacity follows length, how bytes are added, inserted
// and deleted, and who releases the block. Put fills a buffer from a text without its zero, and
// Bytes reads back exactly Length bytes for comparison. The parameterized tables fix the capacity
// steps and the return values at the edges of the valid offsets. The later tests follow the
// registration of an object with its thread, whose end must release the buffer of an object nobody
// destroyed.
std::string Bytes(const CMem& m) {
  return std::string(reinterpret_cast<const char*>(m.Data()), m.Length());
}

void Put(CMem& m, const char* psz) { m.Add(psz, static_cast<ULONG>(std::strlen(psz))); }

TEST(CMem, StartsEmptyAndRegistered) {
  CMem m;
  EXPECT_EQ(m.Data(), nullptr);
  EXPECT_EQ(m.Length(), 0u);
  EXPECT_EQ(m.Capacity(), 0u);
  EXPECT_TRUE(m.IsValid());
  EXPECT_EQ(m.fRegistered, 1u);
}

struct GrowthCase {
  ULONG cbFirst;   // first AddSize
  ULONG cbSecond;  // second AddSize (0: none)
  ULONG cbCapacity;
};

class CMemGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(CMemGrowth, AddSizeGrowsInSteps) {
  const GrowthCase c = GetParam();
  CMem m;
  PBYTE pb = static_cast<PBYTE>(m.AddSize(c.cbFirst));
  // On an empty buffer the first new byte is the start of the block.
  EXPECT_EQ(pb, m.Data());
  if (c.cbSecond) {
    PBYTE pbSecond = static_cast<PBYTE>(m.AddSize(c.cbSecond));
    EXPECT_EQ(pbSecond, m.Data() + c.cbFirst);  // the first of the new bytes
  }
  EXPECT_EQ(m.Length(), c.cbFirst + c.cbSecond);
  EXPECT_EQ(m.Capacity(), c.cbCapacity);
  std::memset(m.Data(), 1, m.Length());
}

// When the new length exceeds the capacity, it is rounded down to a multiple of 4096 and one step
// is added: 4096, or 409600 if the rounded value is above 1,000,000. For 500000 + 600000 the
// rounded value is 1097728, and 1097728 + 409600 = 1507328. A length of exactly 4096 therefore
// gets 8192 on an empty buffer, but fits where 4096 is already the capacity.
INSTANTIATE_TEST_SUITE_P(
    Steps, CMemGrowth,
    ::testing::Values(GrowthCase{1, 0, 4096}, GrowthCase{4095, 0, 4096},
                      GrowthCase{4096, 0, 8192}, GrowthCase{4097, 0, 8192},
                      GrowthCase{10, 4086, 4096},      // exactly full: no growth
                      GrowthCase{4096, 1, 8192},       // from a full page
                      GrowthCase{999424, 0, 1003520},  // rounded to 999,424: small step
                      GrowthCase{1000000, 0, 1003520}, GrowthCase{1003519, 0, 1003520},
                      GrowthCase{1003520, 0, 1413120},  // rounded beyond 1,000,000: large step
                      GrowthCase{1003521, 0, 1413120}, GrowthCase{500000, 600000, 1507328}));

TEST(CMem, AddSizeZeroOnEmpty) {
  CMem m;
  m.AddSize(0);
  EXPECT_EQ(m.Length(), 0u);
  EXPECT_EQ(m.Capacity(), 0u);
}

TEST(CMem, GrowthKeepsTheContents) {
  CMem m;
  for (ULONG i = 0; i < 3000; ++i) {
    // The product wraps in 32 bits, and with an odd factor the values are all different, so a lost
    // or shifted word cannot go unnoticed. The 12000 bytes pass the capacities 4096 and 8192 on
    // the way.
    const ULONG ul = i * 2654435761u;
    m.Add(&ul, sizeof ul);
  }
  ASSERT_EQ(m.Length(), 12000u);
  for (ULONG i = 0; i < 3000; ++i) {
    ULONG ul;
    std::memcpy(&ul, m.Data() + 4 * i, 4);
    ASSERT_EQ(ul, i * 2654435761u);
  }
}

TEST(CMem, AddReturnsTheOldLength) {
  CMem m;
  EXPECT_EQ(m.Add("abc", 3), 0u);
  EXPECT_EQ(m.Add("de", 2), 3u);
  // Adding no bytes still returns the length, the offset where they would have gone.
  EXPECT_EQ(m.Add("x", 0), 5u);
  EXPECT_EQ(Bytes(m), "abcde");
}

TEST(CMem, AddOfItsOwnBytesWhileGrowing) {
  CMem m;
  m.AddSize(4000);
  std::memset(m.Data(), 'q', 4000);
  std::memcpy(m.Data(), "head", 4);
  // 4000 bytes have a capacity of 4096, and 8000 do not fit. The source pointer refers to the old
  // block, so Add must not read through it after that block is released.
  m.Add(m.Data(), 4000);  // needs a bigger block: the source moves
  ASSERT_EQ(m.Length(), 8000u);
  EXPECT_EQ(std::memcmp(m.Data() + 4000, "headqqq", 7), 0);
}

struct SetLengthCase {
  ULONG cbLength;
  ULONG cbCapacity;
};

class CMemSetLength : public ::testing::TestWithParam<SetLengthCase> {};

TEST_P(CMemSetLength, UsesTheSmallStepOnly) {
  CMem m;
  PVOID pv = m.SetLength(GetParam().cbLength);
  EXPECT_EQ(pv, m.Data());
  EXPECT_EQ(m.Length(), GetParam().cbLength);
  EXPECT_EQ(m.Capacity(), GetParam().cbCapacity);
}

// For 1003521 the capacity is 1003520 + 4096 = 1007616, whereas AddSize would take the large step
// to 1413120. Length zero on an empty buffer allocates nothing and returns null.
INSTANTIATE_TEST_SUITE_P(Steps, CMemSetLength,
                         ::testing::Values(SetLengthCase{1, 4096}, SetLengthCase{4096, 8192},
                                           SetLengthCase{1003521, 1007616}, SetLengthCase{0, 0}));

TEST(CMem, SetLengthShorterKeepsTheCapacity) {
  CMem m;
  m.AddSize(5000);
  // Shortening moves just the length. The 8192 bytes reserved for 5000 remain for later additions.
  m.SetLength(10);
  EXPECT_EQ(m.Length(), 10u);
  EXPECT_EQ(m.Capacity(), 8192u);
}

struct InsertCase {
  const char* pszName;
  ULONG ulOffset;
  const char* pszInsert;
  ULONG ulResult;
  const char* pszAfter;
};

class CMemInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(CMemInsert, PlacesTheBytes) {
  const InsertCase c = GetParam();
  CMem m;
  Put(m, "abcdef");
  EXPECT_EQ(m.Insert(c.ulOffset, c.pszInsert, static_cast<ULONG>(std::strlen(c.pszInsert))),
            c.ulResult);
  EXPECT_EQ(Bytes(m), c.pszAfter);
}

// The result is the offset behind the inserted bytes, such as 2 + 3 = 5. An offset beyond the
// length appends instead and returns the old length, 6, so "AtEnd" gives 8 and "BeyondAppends"
// gives 6 for the same final content.
INSTANTIATE_TEST_SUITE_P(
    Offsets, CMemInsert,
    ::testing::Values(InsertCase{"AtStart", 0, "XY", 2, "XYabcdef"},
                      InsertCase{"Within", 2, "XYZ", 5, "abXYZcdef"},
                      InsertCase{"AtEnd", 6, "XY", 8, "abcdefXY"},
                      InsertCase{"BeyondAppends", 7, "XY", 6, "abcdefXY"},
                      InsertCase{"FarBeyondAppends", 1000, "Z", 6, "abcdefZ"},
                      InsertCase{"NothingWithin", 3, "", 3, "abcdef"}),
    [](const ::testing::TestParamInfo<InsertCase>& i) { return std::string(i.param.pszName); });

TEST(CMem, InsertOfItsOwnBytes) {
  CMem m;
  Put(m, "abcdef");
  // The source "cde" lies in the part that has to move up by three bytes to make room. Reading it
  // at its old place after the move would insert the wrong bytes.
  EXPECT_EQ(m.Insert(1, m.Data() + 2, 3), 4u);  // "cde" after "a"
  EXPECT_EQ(Bytes(m), "acdebcdef");
}

TEST(CMem, InsertAcrossAGrowth) {
  CMem m;
  m.AddSize(4096);
  std::memset(m.Data(), 'a', 4096);
  std::string strInsert(100, 'b');
  EXPECT_EQ(m.Insert(10, strInsert.data(), 100), 110u);
  EXPECT_EQ(m.Capacity(), 8192u);
  const std::string str = Bytes(m);
  EXPECT_EQ(str.substr(0, 10), std::string(10, 'a'));
  EXPECT_EQ(str.substr(10, 100), strInsert);
  // The 4096 - 10 bytes that followed the insertion point must all have moved up behind the new
  // ones.
  EXPECT_EQ(str.substr(110), std::string(4086, 'a'));
}

struct DeleteCase {
  const char* pszName;
  ULONG ulOffset;
  ULONG cb;
  ULONG ulResult;
  const char* pszAfter;
};

class CMemDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(CMemDelete, RemovesTheBytes) {
  const DeleteCase c = GetParam();
  CMem m;
  Put(m, "abcdef");
  EXPECT_EQ(m.Delete(c.ulOffset, c.cb), c.ulResult);
  EXPECT_EQ(Bytes(m), c.pszAfter);
}

// The result is the new length, except that an offset beyond the length returns 0 and changes
// nothing. An offset equal to the length is still valid. In "HugeCount" the sum 1 + 0xFFFFFFFF
// wraps to 0 in 32 bits, so the count has to be limited by the bytes left after the offset.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CMemDelete,
    ::testing::Values(DeleteCase{"AtStart", 0, 2, 4, "cdef"},
                      DeleteCase{"Within", 2, 3, 3, "abf"},
                      DeleteCase{"TheEnd", 4, 2, 4, "abcd"},
                      DeleteCase{"Nothing", 3, 0, 6, "abcdef"},
                      DeleteCase{"AtTheLength", 6, 0, 6, "abcdef"},
                      DeleteCase{"BeyondChangesNothing", 7, 1, 0, "abcdef"},
                      DeleteCase{"PastTheEndStopsAtTheEnd", 3, 100, 3, "abc"},
                      DeleteCase{"HugeCount", 1, 0xFFFFFFFFu, 1, "a"}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.pszName); });

TEST(CMem, ClearReleasesTheBlock) {
  CMem m;
  m.AddSize(100);
  // Kept because Data() is null after Clear, and the old address is needed to ask whether the
  // block is gone.
  PBYTE pb = m.Data();
  m.Clear();
  EXPECT_EQ(m.Data(), nullptr);
  EXPECT_EQ(m.Length(), 0u);
  EXPECT_EQ(m.Capacity(), 0u);
  EXPECT_FALSE(YmIsHeapBlock(pb));
  m.Clear();  // twice is harmless
}

TEST(CMem, ClearOfAnObjectThatIsNotValidFreesNothing) {
  CMem m;
  m.AddSize(100);
  PBYTE pb = m.Data();
  // An object is valid while pSelf points to itself. Without that Clear resets length and capacity
  // but must leave the block, which may belong to another object.
  m.pSelf = nullptr;  // as a byte copy of another object would look
  m.Clear();
  EXPECT_EQ(m.Length(), 0u);
  EXPECT_EQ(m.Capacity(), 0u);
  EXPECT_TRUE(YmIsHeapBlock(pb));  // not released by this object
  // Makes the object valid again before its destructor runs. The block is then released by hand,
  // since Clear left it allocated.
  m.pSelf = &m;
  YmFree(&pb);
}

TEST(CMem, CopyAssignmentCopiesCapacityAndBytes) {
  CMem a;
  Put(a, "hello");
  a.AddSize(5000);
  // Leaves five bytes in a block of 8192, so the comparison below shows that the capacity is
  // copied too and not worked out anew from the length.
  a.SetLength(5);
  CMem b;
  Put(b, "old contents");
  b = a;
  EXPECT_EQ(b.Capacity(), a.Capacity());
  EXPECT_EQ(Bytes(b), "hello");
  EXPECT_NE(b.Data(), a.Data());
  const CMem& bItself = b;
  // Assigning an object to itself must not release the block before its bytes are copied.
  b = bItself;  // itself: unchanged
  EXPECT_EQ(Bytes(b), "hello");
  CMem c(a);
  EXPECT_EQ(Bytes(c), "hello");
  EXPECT_NE(c.Data(), a.Data());
  CMem empty;
  c = empty;
  EXPECT_EQ(c.Length(), 0u);
  EXPECT_EQ(c.Data(), nullptr);
}

TEST(CMem, RegistrationFollowsTheObject) {
  // Taken as a base because the thread may already have entries of its own. Each object then
  // accounts for one more.
  const ULONG cBefore = YmQueryThreadCleanups(nullptr);
  {
    CMem a;
    CMem b;
    EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore + 2);
    // Withdraws the entry early. The destructor must not withdraw a second one, or the final count
    // would fall below cBefore.
    a.Detach();
    EXPECT_EQ(a.fRegistered, 0u);
    EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore + 1);
    a.AddSize(10);  // a detached object still works and frees its block at its end
  }
  EXPECT_EQ(YmQueryThreadCleanups(nullptr), cBefore);
}

// An object whose thread ends without destroying it is released by its
// cleanup.
struct Leaked {
  // The object and its data address are kept separately, because the cleanup sets the object's own
  // pointer to null.
  CMem* pMem = nullptr;
  PBYTE pbData = nullptr;
};

// Returns without deleting the object, so releasing its buffer is left to the cleanup that the
// constructor registered on this thread.
void LeakOne(Leaked* p) {
  p->pMem = new CMem;
  p->pMem->AddSize(1000);
  p->pbData = p->pMem->Data();
}

TEST(CMem, TheThreadsEndReleasesItsMemory) {
  Leaked leaked;
  std::atomic<TID> tid{0};
  ASSERT_NE(YmCreateThread(&tid, LeakOne, 16384, &leaked), 0u);
  TID tidWait = tid;
  DosWaitThread(&tidWait, DCWW_WAIT);
  ASSERT_NE(leaked.pMem, nullptr);
  EXPECT_FALSE(YmIsHeapBlock(leaked.pbData));
  // The cleanup releases the buffer but not the CMem itself, which therefore can still be read
  // here and has to be deleted below.
  EXPECT_EQ(leaked.pMem->Data(), nullptr);
  EXPECT_EQ(leaked.pMem->Length(), 0u);
  EXPECT_EQ(leaked.pMem->Capacity(), 0u);
  delete leaked.pMem;  // on another thread: finds no entry to withdraw
}

}  // namespace
