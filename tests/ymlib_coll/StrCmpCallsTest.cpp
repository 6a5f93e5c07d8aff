// How often the comparison and the buffer mapping call the system's case
// mapping. This program supplies its own DosMapCase (ASCII letters only),
// which counts the calls; it takes precedence over the layer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapCase.h"
#include "StrCmp.h"

namespace {

std::vector<ULONG> g_calls;  // byte count of every call
ULONG g_ulLastCodePage = 0xFFFFFFFF;
APIRET g_rcNext = NO_ERROR;

}  // namespace

extern "C" APIRET DosMapCase(ULONG cb, PCOUNTRYCODE pcc, PCHAR pch) {
  g_calls.push_back(cb);
  g_ulLastCodePage = pcc ? pcc->codepage : 0xFFFFFFFF;
  if (g_rcNext != NO_ERROR) return g_rcNext;
  for (ULONG i = 0; i < cb; i++)
    if (pch[i] >= 'a' && pch[i] <= 'z') pch[i] = static_cast<CHAR>(pch[i] - 'a' + 'A');
  return NO_ERROR;
}

namespace {

class MapCaseCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_rcNext = NO_ERROR;
  }
};

TEST_F(MapCaseCalls, EqualTextsCostNoCall) {
  EXPECT_EQ(YmStrCmp("audio_in", 0, "audio_in", 0, 0), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(MapCaseCalls, OneCallOfTwoBytesPerDifferingPair) {
  EXPECT_EQ(YmStrCmp("cOn", 0, "CON", 0, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<ULONG>{2, 2}));
  EXPECT_EQ(g_ulLastCodePage, 0u);  // the current code page
}

TEST_F(MapCaseCalls, ExactComparisonNeverMaps) {
  EXPECT_GT(YmStrCmp("con", 0, "CON", 0, 1), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(MapCaseCalls, StopsAtTheFirstDifference) {
  EXPECT_LT(YmStrCmp("xa", 0, "yb", 0, 0), 0);
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(MapCaseCalls, FailedMappingComparesTheBytes) {
  g_rcNext = ERROR_INVALID_PARAMETER;
  EXPECT_EQ(YmStrCmp("c", 0, "C", 0, 0), 'c' - 'C');
}

TEST_F(MapCaseCalls, BufferGoesInPiecesOf32768) {
  std::string s(70000, 'a');
  ASSERT_EQ(MapCase(&s[0], static_cast<ULONG>(s.size())), NO_ERROR);
  EXPECT_EQ(g_calls, (std::vector<ULONG>{32768, 32768, 70000 - 65536}));
  EXPECT_EQ(g_ulLastCodePage, 850u);
  EXPECT_EQ(s, std::string(70000, 'A'));
}

TEST_F(MapCaseCalls, BufferStopsAtTheFirstError) {
  std::string s(40000, 'a');
  g_rcNext = 397;
  EXPECT_EQ(MapCase(&s[0], static_cast<ULONG>(s.size())), 397u);
  EXPECT_EQ(g_calls.size(), 1u);
}

}  // namespace
