// Time texts and the progress cell of the position fields.
#include <gtest/gtest.h>

#include <string>

#include "StatusText.h"

namespace {

// Checks two pure calculations behind the position fields with tables of inputs and expected
// results. One table turns a byte count, frame size and rate into the clock and seconds text; the
// other maps a position within a window to a progress cell. Each row runs as its own test, and no
// screen or recorder is needed.
struct TimeCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* pszName;
  ULONGLONG ullBytes;
  ULONG ulFrameBytes, ulRate;
  const char* pszText;
};

class TimeTable : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTable, Formats) {
  const TimeCase& c = GetParam();
  // Must hold the longest row, Huge: 55 characters and the terminating zero.
  char sz[STATUS_TIME_TEXT_MAX];
  EXPECT_STREQ(FormatStatusTime(sz, _qword::FromUll(c.ullBytes), c.ulFrameBytes, c.ulRate),
               c.pszText);
}

// Whole frames count, so 7 bytes of 4-byte frames are one. Milliseconds are rounded before the
// clock part is split off: 44099 frames at 44100 Hz give 1.000 and 00:00:01. In Huge, frames times
// 1000 would overflow 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Status, TimeTable,
    ::testing::Values(
        TimeCase{"Zero", 0, 4, 44100, "00:00:00 - 0.000"},
        // 83.456 s of 1000 Hz mono 16-bit.
        TimeCase{"Example", 83456ull * 2, 2, 1000, "00:01:23 - 83.456"},
        TimeCase{"HundredHours", 100ull * 3600 * 44100 * 4, 4, 44100, "100:00:00 - 360,000.000"},
        TimeCase{"PartialFrameIgnored", 7, 4, 1, "00:00:01 - 1.000"},
        TimeCase{"HalfRoundsUp", 22049ull * 4, 4, 44100, "00:00:00 - 0.500"},
        TimeCase{"RoundsDown", 22ull, 1, 44100, "00:00:00 - 0.000"},
        TimeCase{"JustBelowAMinute", 59999ull, 1, 1000, "00:00:59 - 59.999"},
        TimeCase{"AlmostASecondRoundsUp", 44099ull, 1, 44100, "00:00:01 - 1.000"},
        TimeCase{"NoFrameSize", 1000, 0, 44100, "00:00:00 - 0.000"},
        TimeCase{"NoRate", 1000, 4, 0, "00:00:00 - 0.000"},
        TimeCase{"Huge", 0xFFFFFFFFFFFFFFFFull, 1, 1, "5124095576030431:00:15 - "
                                                      "18,446,744,073,709,551,615.000"}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.pszName); });

struct CellCase {
  const char* pszName;
  ULONGLONG ullPos, ullStart, ullEnd;
  ULONG ulFrameBytes;
  // Ranges from 0 to 78, one past the last cell, 77; Status does the clamping.
  ULONGLONG ullCell;
};

class CellTable : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellTable, Computes) {
  const CellCase& c = GetParam();
  EXPECT_EQ(ProgressCell(_qword::FromUll(c.ullPos), _qword::FromUll(c.ullStart),
                         _qword::FromUll(c.ullEnd), c.ulFrameBytes)
                .Ull(),
            c.ullCell);
}

// Middle is frame 3900 of 7800: 3901 * 78 / 7800 = 39. Empty or reversed windows, positions before
// the start and a zero frame size give 0.
INSTANTIATE_TEST_SUITE_P(
    Status, CellTable,
    ::testing::Values(CellCase{"Start", 0, 0, 78 * 400, 4, 0},
                      // One frame in: (1 + 1) * 78 / 7800 = 0.
                      CellCase{"OneFrame", 4, 0, 78 * 400, 4, 0},
                      CellCase{"Middle", 39 * 400, 0, 78 * 400, 4, 39},
                      CellCase{"End", 78 * 400, 0, 78 * 400, 4, 78},
                      CellCase{"WindowOffset", 1000 + 39 * 400, 1000, 1000 + 78 * 400, 4, 39},
                      CellCase{"ZeroLengthWindow", 500, 500, 500, 4, 0},
                      CellCase{"BeforeStart", 100, 500, 1000, 4, 0},
                      CellCase{"NoFrameSize", 100, 0, 1000, 0, 0},
                      CellCase{"EndBeforeStart", 100, 1000, 500, 4, 0}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.pszName); });

}  // namespace
