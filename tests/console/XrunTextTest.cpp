// The message-row text of the device's underruns and overruns.
#include <gtest/gtest.h>

#include "XrunText.h"

namespace {

struct XrunCase {
  BOOL fRecord;
  ULONG cXruns, ulLost, ulRate, ulWidth;
  const char* pszText;
};

TEST(XrunText, CountsFramesAndSeconds) {
  const XrunCase cases[] = {
      {FALSE, 1, 0, 44100, 78, "1 underrun"},
      {FALSE, 3, 0, 44100, 78, "3 underruns"},
      {TRUE, 1, 4410, 44100, 78, "1 overrun, 4410 frames (0.100 s) lost"},
      {TRUE, 12, 88200, 44100, 78, "12 overruns, 88200 frames (2.000 s) lost"},
      {FALSE, 2, 77801, 44100, 78, "2 underruns, 77801 frames (1.764 s) lost"},
      {TRUE, 5, 100, 0, 78, "5 overruns"},  // no rate: no time to give
      {TRUE, 4294967295u, 4294967295u, 1, 78, "4294967295 overruns, 4294967295 frames (4294967295.000 s) lost"},
      // the recording panel's room right of the drive space: the short form
      {TRUE, 1, 4410, 44100, 29, "1 overrun 4410 fr 0.100 s"},
      {TRUE, 12, 88200, 44100, 29, "12 overruns 88200 fr 2.000 s"},
      {TRUE, 1, 441, 44100, 37, "1 overrun, 441 frames (0.010 s) lost"},  // fits: the long form
  };
  for (const XrunCase& c : cases) {
    char sz[XRUN_TEXT_MAX];
    EXPECT_STREQ(FormatXrunText(sz, c.fRecord, c.cXruns, c.ulLost, c.ulRate, c.ulWidth), c.pszText);
  }
}

}  // namespace
