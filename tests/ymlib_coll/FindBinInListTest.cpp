// _FindBinInList: positions of pointer values in a sorted pointer array.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "FindBinInList.h"

namespace {

// Pins the position _FindBinInList returns for an ascending pointer array: the index of the first
// element not below the probe, or the count when there is none. Fixed tables cover hits, gaps,
// both ends and empty input, and a seeded random run compares each result with std::lower_bound.
// The pointers are made from integers and serve only as values to order.
PVOID P(ULONG_PTR ul) { return reinterpret_cast<PVOID>(ul); }

TEST(FindBinInList, Table) {
  const PVOID a[] = {P(10), P(20), P(30)};
  struct {
    ULONG_PTR ul;
    ULONG ulPos;
  } cases[] = {{20, 1}, {25, 2}, {40, 3}, {5, 0}, {10, 0}, {30, 2}, {15, 1}, {31, 3}};
  for (const auto& c : cases) EXPECT_EQ(_FindBinInList(a, 3, P(c.ul)), c.ulPos) << c.ul;
}

TEST(FindBinInList, EmptyAndSingle) {
  const PVOID a[] = {P(100)};
  EXPECT_EQ(_FindBinInList(nullptr, 5, P(1)), 0u);
  EXPECT_EQ(_FindBinInList(a, 0, P(1)), 0u);
  EXPECT_EQ(_FindBinInList(a, 1, P(99)), 0u);
  EXPECT_EQ(_FindBinInList(a, 1, P(100)), 0u);
  EXPECT_EQ(_FindBinInList(a, 1, P(101)), 1u);
}

TEST(FindBinInList, FarApartAddressesKeepTheirOrder) {
  // A plain 32-bit difference of these would overflow.
  const ULONG_PTR ulHigh = sizeof(PVOID) > 4 ? 0xFFFF000000000000ull : 0xF0000000u;
  const PVOID a[] = {P(0x10), P(0x7FFFFFFF), P(ulHigh)};
  EXPECT_EQ(_FindBinInList(a, 3, P(ulHigh)), 2u);
  EXPECT_EQ(_FindBinInList(a, 3, P(ulHigh + 1)), 3u);
  // Absent value between the second and third element, so its insertion position is 2.
  EXPECT_EQ(_FindBinInList(a, 3, P(0x80000000u)), 2u);
}

TEST(FindBinInList, AgreesWithLowerBoundForEverySize) {
  std::mt19937 rng(7);
  for (ULONG n = 1; n <= 70; n++) {
    std::vector<ULONG_PTR> v;
    ULONG_PTR ul = 8;
    // Steps of at least 2 keep the values distinct and leave an absent value between neighbours.
    for (ULONG i = 0; i < n; i++) v.push_back(ul += 2 + rng() % 50);
    std::vector<PVOID> a;
    for (ULONG_PTR x : v) a.push_back(P(x));
    for (ULONG_PTR probe = 0; probe <= v.back() + 3; probe++) {
      ULONG ulExpected = static_cast<ULONG>(std::lower_bound(v.begin(), v.end(), probe) - v.begin());
      ASSERT_EQ(_FindBinInList(a.data(), n, P(probe)), ulExpected) << "n " << n << " probe " << probe;
    }
  }
}

}  // namespace
