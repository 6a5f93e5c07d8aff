// "--speed=X" and "--quality=MODE": taken out of the command line before
// the option table sees it, checked, and refused for recordings.
#include <gtest/gtest.h>

#include <string>

#include "Entry.h"
#include "SpeedOptions.h"

namespace {

// Tests the two options at two levels. Take hands a line straight to TakeSpeedOptions and keeps
// the changed settings, the rest of the line and whether a CString was thrown. Entry runs the
// whole ProgramEntry with Capture as its stage, which copies the settings into globals and returns
// 42. An exit code of 42 therefore means that the stage was reached, and 2 that the line was
// refused before it.
struct Taken {
  bool fRaised;
  std::string strRest;
  CRunSettings rs;
};

// On a throw strRest stays empty. Only a CString counts as a refusal; an exception of another type
// leaves this function and fails the test.
Taken Take(const char* pszLine) {
  Taken t{false, "", CRunSettings()};
  try {
    t.strRest = TakeSpeedOptions(pszLine, t.rs).Text();
  } catch (CString&) {
    t.fRaised = true;
  }
  return t;
}

double g_dSpeed = 0;
// The flags are expected as 0 or 1, so a 9 left here shows that Capture has not run.
ULONG g_fHigh = 9, g_fReal = 9;
LONG Capture(const CRunSettings& rs) {
  g_dSpeed = rs.dSpeed;
  g_fHigh = rs.fHighQuality;
  g_fReal = rs.fReal;
  return 42;
}

// Both streams are captured to keep messages out of the test log, and their text is dropped; only
// the exit code and the globals count.
LONG Entry(const char* pszLine) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const LONG l = ProgramEntry(Capture, pszLine);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  return l;
}

}  // namespace

// An option goes together with the blank before it, while the blank after it stays. So "/p
// --speed=100 --quality=high a.wav" leaves "/p a.wav", but an option at the start leaves " a.wav"
// with its leading blank. When an option is repeated the last one counts: "high" sets both flags,
// and the "real" after it clears fHighQuality again.
TEST(SpeedOptions, ValuesAndTheRestOfTheLine) {
  const struct {
    const char* pszLine;
    double dSpeed;
    ULONG fHigh, fReal;
    const char* pszRest;
  } cases[] = {
      {"a.wav", 1.0, 0, 1, "a.wav"},
      {"--speed=0.5 a.wav", 0.5, 0, 1, " a.wav"},
      {"/p --speed=100 --quality=high a.wav", 100.0, 1, 1, "/p a.wav"},
      {"--quality=block --speed=0.001 a.wav", 0.001, 0, 0, " a.wav"},
      {"--quality=high --quality=real a.wav", 1.0, 0, 1, " a.wav"},
      // A quoted word is a file name, never an option.
      {"\"--speed=2\"", 1.0, 0, 1, "\"--speed=2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszLine);
    const Taken t = Take(c.pszLine);
    ASSERT_FALSE(t.fRaised);
    EXPECT_DOUBLE_EQ(t.rs.dSpeed, c.dSpeed);
    EXPECT_EQ(t.rs.fHighQuality, c.fHigh);
    EXPECT_EQ(t.rs.fReal, c.fReal);
    EXPECT_EQ(t.strRest, c.pszRest);
  }
}

// The speed must be above 0 and at most 100, the upper bound included, as the accepted 100 and
// 0.001 of the test above show. Empty values, trailing characters and "nan" are refused too.
TEST(SpeedOptions, BadValuesAreRefused) {
  for (const char* psz : {"--speed=0 a.wav", "--speed=100.5 a.wav", "--speed= a.wav",
                          "--speed=2x a.wav", "--speed=nan a.wav", "--speed=-1 a.wav",
                          "--quality=best a.wav", "--quality= a.wav"}) {
    SCOPED_TRACE(psz);
    EXPECT_TRUE(Take(psz).fRaised);
  }
}

TEST(SpeedOptions, ReachTheRunAndAreRefusedForRecording) {
  EXPECT_EQ(Entry("--speed=1.3 --quality=high x.wav"), 42);
  EXPECT_DOUBLE_EQ(g_dSpeed, 1.3);
  EXPECT_EQ(g_fHigh, 1u);
  EXPECT_EQ(g_fReal, 1u);
  EXPECT_EQ(Entry("--speed=7 x.wav"), 42);
  EXPECT_DOUBLE_EQ(g_dSpeed, 7.0);
  // The run before had set this to 1, so a 0 shows that the quality does not carry over into the
  // next run.
  EXPECT_EQ(g_fHigh, 0u);
  // Clears the 7.0 of the last run; otherwise the final check could not tell whether a refused
  // line had reached Capture.
  g_dSpeed = 0;
  EXPECT_EQ(Entry("--speed=0 x.wav"), 2);
  EXPECT_EQ(Entry("/r --speed=2 x.wav"), 2);
  EXPECT_EQ(Entry("/r --quality=high x.wav"), 2);
  EXPECT_DOUBLE_EQ(g_dSpeed, 0.0);  // none of them ran
}
