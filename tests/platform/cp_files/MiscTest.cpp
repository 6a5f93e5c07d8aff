// DosBeep, DosQueryCp and the code page 850 and 437 case tables.
#include <gtest/gtest.h>
#include <time.h>

#include <map>

#include "os2cp.h"

namespace {

// Checks how long a beep lasts and which frequencies it takes, the list of code pages, and case
// mapping for the 256 byte values. Expected works out the capital of a byte from two tables, and
// ExpectTable maps a buffer holding each byte once and compares the two.
TEST(DosBeep, WaitsTheDurationAndChecksTheFrequency) {
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  EXPECT_EQ(NO_ERROR, DosBeep(1000, 60));
  clock_gettime(CLOCK_MONOTONIC, &b);
  // The nanosecond part may be negative and still add up: from 1.9 s to 2.0 s gives 1000 - 900 =
  // 100 ms.
  double ms = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
  EXPECT_GE(ms, 59.0);
  EXPECT_LT(ms, 2000.0);
  // A duration of 0 tests the limits without a wait: 37 and 32766 are accepted, one step outside
  // either is refused.
  EXPECT_EQ(NO_ERROR, DosBeep(37, 0));
  EXPECT_EQ(NO_ERROR, DosBeep(32766, 0));
  EXPECT_EQ(395u, DosBeep(36, 10));
  EXPECT_EQ(395u, DosBeep(32767, 10));
}

TEST(DosQueryCp, ProcessCodePageFirst) {
  ULONG a[8] = {}, cb = 0;
  ASSERT_EQ(NO_ERROR, DosQueryCp(sizeof a, a, &cb));
  EXPECT_EQ(8u, cb);
  EXPECT_EQ(850u, a[0]);
  EXPECT_EQ(437u, a[1]);
  ULONG one[1] = {};
  // With room for one entry the call reports an error, yet still stores the first page and its 4
  // bytes.
  EXPECT_EQ(473u, DosQueryCp(sizeof one, one, &cb));
  EXPECT_EQ(850u, one[0]);
  EXPECT_EQ(4u, cb);
}

// Capitals of the accented letters: 437 has the first eight, 850 all.
const std::map<int, int> kAccented437 = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
// Under 437 these bytes must stay as they are: 0xA0 becomes 0xB5 in 850 but remains 0xA0 in 437.
const std::map<int, int> kAccented850Only = {
    {0x9B, 0x9D}, {0xA0, 0xB5}, {0x83, 0xB6}, {0x85, 0xB7}, {0xC6, 0xC7}, {0x88, 0xD2},
    {0x89, 0xD3}, {0x8A, 0xD4}, {0xA1, 0xD6}, {0x8C, 0xD7}, {0x8B, 0xD8}, {0x8D, 0xDE},
    {0xA2, 0xE0}, {0x93, 0xE2}, {0x95, 0xE3}, {0xE4, 0xE5}, {0xA3, 0xE9}, {0x96, 0xEA},
    {0x97, 0xEB}, {0xEC, 0xED}, {0xD0, 0xD1}, {0xE7, 0xE8}};

int Expected(int c, bool f850) {
  if (c >= 'a' && c <= 'z') return c - 32;
  auto it = kAccented437.find(c);
  if (it != kAccented437.end()) return it->second;
  if (f850) {
    it = kAccented850Only.find(c);
    if (it != kAccented850Only.end()) return it->second;
  }
  return c;
}

void ExpectTable(ULONG codepage, bool f850) {
  CHAR buf[256];
  for (int i = 0; i < 256; ++i) buf[i] = static_cast<CHAR>(i);
  COUNTRYCODE cc = {0, codepage};
  ASSERT_EQ(NO_ERROR, DosMapCase(sizeof buf, &cc, buf));
  // The mapped byte is read as unsigned, because a signed CHAR would turn 200 into -56.
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(Expected(i, f850), static_cast<UCHAR>(buf[i])) << "code page " << codepage << " byte 0x"
                                                            << std::hex << i;
}

TEST(DosMapCase, CodePage850Table) { ExpectTable(850, true); }
TEST(DosMapCase, CurrentCodePageIs850) { ExpectTable(0, true); }
TEST(DosMapCase, CodePage437Table) { ExpectTable(437, false); }

TEST(DosMapCase, PartsOfABufferAndRefusals) {
  // The literal is split because the e would otherwise be read as one more digit of the hex
  // escape.
  CHAR text[] = "stra\x94" "e ab";  // "straöe ab"
  // Five bytes reach up to the accented letter; the rest stays in lower case.
  ASSERT_EQ(NO_ERROR, DosMapCase(5, nullptr, text));
  EXPECT_STREQ("STRA\x99" "e ab", text);
  COUNTRYCODE cc = {0, 1252};
  EXPECT_EQ(470u, DosMapCase(1, &cc, text));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosMapCase(1, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, DosMapCase(0, nullptr, nullptr));
}

}  // namespace
