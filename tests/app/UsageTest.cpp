// The usage screen written into a file: the whole text, no prompts.
#include <gtest/gtest.h>

#include "Usage.h"
#include "UsageGolden.h"

namespace {

// Runs ShowUsage while the test framework sends stdout to a file, and compares what was written
// with the expected text. The capture has to begin before the call, and fetching the text ends it.
// The first two tests compare the whole screen, the last one the page joints and the end.
TEST(UsageRedirected, WithoutMessage) {
  ::testing::internal::CaptureStdout();
  ShowUsage(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), ExpectedUsageRedirected(nullptr));
}

TEST(UsageRedirected, MessageAfterTheVersionLine) {
  ::testing::internal::CaptureStdout();
  ShowUsage("unknown parameter \"/zz\"");
  // Kept in a variable because the captured text can be fetched only once and two checks need it.
  std::string strOut = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(strOut, ExpectedUsageRedirected("unknown parameter \"/zz\""));
  // The message replaces the standard line and is not added to it.
  EXPECT_EQ(strOut.find("played and recorded wave files"), std::string::npos);
}

TEST(UsageRedirected, PageBreaks) {
  ::testing::internal::CaptureStdout();
  ShowUsage(nullptr);
  std::string strOut = ::testing::internal::GetCapturedStdout();
  // one empty line between pages 1 and 2, none between 2 and 3
  EXPECT_NE(strOut.find("ss.ms\n\n/i:x   device number"), std::string::npos);
  EXPECT_NE(strOut.find("VU-meter\n/app   append"), std::string::npos);
  EXPECT_EQ(strOut.find("more options?"), std::string::npos);
  const std::string strLast = "writes a WAV stream to stdout\n";
  // Stops here if the output is too short; the unsigned subtraction below would wrap round and
  // substr would throw.
  ASSERT_GE(strOut.size(), strLast.size());
  EXPECT_EQ(strOut.substr(strOut.size() - strLast.size()), strLast);
}

}  // namespace
