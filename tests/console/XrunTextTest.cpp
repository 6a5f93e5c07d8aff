// The message-row text of the device's underruns and overruns.
#include <gtest/gtest.h>

#include "XrunText.h"

namespace {

struct XrunCase {
  BOOL fRecord;
  ULONG cXruns, ulLost, ulRate;
  const char* pszText;
};

TEST(XrunText, CountsFramesAndSeconds) {
  const XrunCase cases[] = {
      {FALSE, 1, 0, 44100, "1 underrun"},
      {FALSE, 3, 0, 44100, "3 underruns"},
      {TRUE, 1, 4410, 44100, "1 overrun, 4410 frames (0.100 s) lost"},
      {TRUE, 12, 88200, 44100, "12 overruns, 88200 frames (2.000 s) lost"},
      {FALSE, 2, 77801, 44100, "2 underruns, 77801 frames (1.764 s) lost"},
      {TRUE, 5, 100, 0, "5 overruns"},  // no rate: no time to give
      {TRUE, 4294967295u, 4294967295u, 1, "4294967295 overruns, 4294967295 frames (4294967295.000 s) lost"},
  };
  for (const XrunCase& c : cases) {
    char sz[XRUN_TEXT_MAX];
    EXPECT_STREQ(FormatXrunText(sz, c.fRecord, c.cXruns, c.ulLost, c.ulRate), c.pszText);
  }
}

}  // namespace
