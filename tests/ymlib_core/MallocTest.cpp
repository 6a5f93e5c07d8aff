// YmMalloc and YmFree: null-like values, releasing, resizing, and addresses
// that are not blocks of the allocator (never handed to the heap).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Malloc.h"

namespace {

// Covers YmMalloc, which allocates, resizes and releases in one call, and YmFree, which releases
// through the address of a variable. AsPointer makes addresses out of plain numbers; they are
// passed on or compared but not dereferenced. YmIsHeapBlock serves as the witness for whether an
// address is a live block before and after each operation. The fixture collects addresses that are
// not blocks, fills the memory around them with patterns and checks after each attempt that
// nothing there has changed.
PVOID AsPointer(ULONG_PTR ul) { return reinterpret_cast<PVOID>(ul); }

TEST(YmMalloc, NullWithSizeZeroAllocatesNothing) {
  EXPECT_EQ(YmMalloc(nullptr, 0), nullptr);
}

class YmMallocSmallValue : public ::testing::TestWithParam<ULONG_PTR> {};

TEST_P(YmMallocSmallValue, CountsAsNullAndAllocates) {
  PVOID pv = YmMalloc(AsPointer(GetParam()), 100);
  ASSERT_NE(pv, nullptr);
  // A real block must lie above 16, or a later call would take its address for null.
  EXPECT_GT(reinterpret_cast<ULONG_PTR>(pv), 16u);
  EXPECT_TRUE(YmIsHeapBlock(pv));
  std::memset(pv, 0xA5, 100);
  YmFree(&pv);
  EXPECT_EQ(pv, nullptr);
}

TEST_P(YmMallocSmallValue, WithSizeZeroReturnsNull) {
  EXPECT_EQ(YmMalloc(AsPointer(GetParam()), 0), nullptr);
}

TEST_P(YmMallocSmallValue, YmFreeSetsTheVariableToNull) {
  // Nothing is released here, but a null-like value is still replaced by a real null.
  PVOID pv = AsPointer(GetParam());
  YmFree(&pv);
  EXPECT_EQ(pv, nullptr);
}

// 1 and 16 are the ends of the null-like range. 17 is the first value beyond it and is tested
// among the bad addresses.
INSTANTIATE_TEST_SUITE_P(OneToSixteen, YmMallocSmallValue, ::testing::Values(1u, 5u, 8u, 16u));

TEST(YmMalloc, SizeZeroReleasesAValidBlock) {
  PVOID pv = YmMalloc(nullptr, 64);
  ASSERT_TRUE(YmIsHeapBlock(pv));
  EXPECT_EQ(YmMalloc(pv, 0), nullptr);
  EXPECT_FALSE(YmIsHeapBlock(pv));
}

struct ResizeCase {
  ULONG cbFrom;
  ULONG cbTo;
};

class YmMallocResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(YmMallocResize, KeepsTheContentsUpToTheSmallerSize) {
  const ResizeCase c = GetParam();
  BYTE* pb = static_cast<BYTE*>(YmMalloc(nullptr, c.cbFrom));
  ASSERT_NE(pb, nullptr);
  // The cast wraps the value at 256, so neighbouring bytes differ and the pattern repeats every
  // 256 bytes. Contents that moved by a few bytes would be noticed.
  for (ULONG i = 0; i < c.cbFrom; ++i) pb[i] = static_cast<BYTE>(i * 7 + 3);
  BYTE* pbNew = static_cast<BYTE*>(YmMalloc(pb, c.cbTo));
  ASSERT_NE(pbNew, nullptr);
  EXPECT_TRUE(YmIsHeapBlock(pbNew));
  // A resize may stay in place. Only if the block moved must the old address have stopped being
  // one.
  if (pbNew != pb) {
    EXPECT_FALSE(YmIsHeapBlock(pb));
  }
  const ULONG cbKept = c.cbFrom < c.cbTo ? c.cbFrom : c.cbTo;
  for (ULONG i = 0; i < cbKept; ++i) ASSERT_EQ(pbNew[i], static_cast<BYTE>(i * 7 + 3)) << i;
  std::memset(pbNew, 0, c.cbTo);  // the whole new size is usable
  YmFree(&pbNew);
  EXPECT_EQ(pbNew, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, YmMallocResize,
                         ::testing::Values(ResizeCase{100, 5000}, ResizeCase{5000, 10},
                                           ResizeCase{10, 1u << 20}, ResizeCase{1u << 20, 4096},
                                           ResizeCase{1, 1}));

TEST(YmFree, NullVariableStaysNull) {
  PVOID pv = nullptr;
  YmFree(&pv);
  EXPECT_EQ(pv, nullptr);
}

TEST(YmFree, ReleasesAndClears) {
  char* psz = static_cast<char*>(YmMalloc(nullptr, 32));
  ASSERT_TRUE(YmIsHeapBlock(psz));
  // YmFree sets psz to null, so the old address has to be kept for the checks that follow.
  char* pszCopy = psz;
  YmFree(&psz);
  EXPECT_EQ(psz, nullptr);
  EXPECT_FALSE(YmIsHeapBlock(pszCopy));
  // A second release through a copy of the address is ignored.
  YmFree(&pszCopy);
  // A null variable thus means that the release was accepted, while a refused address stays in its
  // variable.
  EXPECT_NE(pszCopy, nullptr);
}

// Addresses that are not blocks of the allocator.
class BadAddresses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosAllocMem(&pvPage, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    ASSERT_EQ(DosAllocMem(&pvFreed, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    // Freed after both pages were allocated, so that pvFreed cannot have the same address as
    // pvPage.
    ASSERT_EQ(DosFreeMem(pvFreed), NO_ERROR);
    pbBlock = static_cast<BYTE*>(YmMalloc(nullptr, 256));
    // The patterns also fill the bytes just before the addresses 32 or 64 bytes into each area,
    // where a block's header would be looked for.
    std::memset(abStack, 0x5A, sizeof abStack);
    std::memset(pvPage, 0x3C, 4096);
    std::memset(pbBlock, 0x77, 256);
    apv = {
        abStack + 32,             // the stack
        s_abStatic + 32,          // static data
        pvPage,                   // a page of DosAllocMem (its header would lie before it)
        static_cast<BYTE*>(pvPage) + 64,
        pbBlock + 32,             // inside a block of ours
        pvFreed,                  // memory that is no longer mapped
        AsPointer(17),            // just above the null-like values
        AsPointer(~static_cast<ULONG_PTR>(0) - 4095),  // beyond the user range
    };
  }
  void TearDown() override {
    YmFree(&pbBlock);
    DosFreeMem(pvPage);
  }
  // The ASSERT macros return from this helper at the first wrong byte, so the checks after it are
  // skipped while the calling test goes on.
  void ExpectUntouched() {
    for (BYTE b : abStack) ASSERT_EQ(b, 0x5A);
    for (ULONG i = 0; i < 4096; ++i) ASSERT_EQ(static_cast<BYTE*>(pvPage)[i], 0x3C);
    for (ULONG i = 0; i < 256; ++i) ASSERT_EQ(pbBlock[i], 0x77);
    EXPECT_TRUE(YmIsHeapBlock(pbBlock));
  }

  // With this alignment abStack + 32 is a multiple of 16 as well, so it cannot be refused for poor
  // alignment alone.
  alignas(16) BYTE abStack[128];
  alignas(16) static BYTE s_abStatic[128];
  PVOID pvPage = nullptr;
  PVOID pvFreed = nullptr;
  BYTE* pbBlock = nullptr;
  std::vector<PVOID> apv;
};
alignas(16) BYTE BadAddresses::s_abStatic[128];

TEST_F(BadAddresses, AreNotHeapBlocks) {
  for (PVOID pv : apv) EXPECT_FALSE(YmIsHeapBlock(pv)) << pv;
}

TEST_F(BadAddresses, YmFreeLeavesBlockAndVariable) {
  for (PVOID pvBad : apv) {
    // YmFree may write to the variable it is given, so a copy protects the entry in apv and leaves
    // pvBad for comparison.
    PVOID pv = pvBad;
    YmFree(&pv);
    EXPECT_EQ(pv, pvBad);
  }
  ExpectUntouched();
}

TEST_F(BadAddresses, ReleaseBySizeZeroTouchesNothing) {
  // Null comes back here as it does for a real release, so the result does not tell whether
  // anything was freed.
  for (PVOID pvBad : apv) EXPECT_EQ(YmMalloc(pvBad, 0), nullptr) << pvBad;
  ExpectUntouched();
}

TEST_F(BadAddresses, ResizeGivesAFreshBlock) {
  for (PVOID pvBad : apv) {
    // An address that is not a block counts as having no old block: a new one is allocated, and
    // the old address is neither resized nor released.
    PVOID pv = YmMalloc(pvBad, 50);
    ASSERT_NE(pv, nullptr);
    EXPECT_NE(pv, pvBad);
    EXPECT_TRUE(YmIsHeapBlock(pv));
    std::memset(pv, 0, 50);
    YmFree(&pv);
  }
  ExpectUntouched();
}

}  // namespace
