// The run's error result: each reason once, on a line of its own, from any
// thread (tests/app/RunErrorEntryTest.cpp: the entry turns it into exit
// code 1000).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "RunError.h"

namespace {

TEST(RunError, EachReasonOnceOnALineOfItsOwn) {
  ResetRunError();
  EXPECT_FALSE(RunErrorReported());
  ::testing::internal::CaptureStderr();
  std::vector<std::thread> vThreads;
  for (int i = 0; i < 8; ++i)
    vThreads.emplace_back([i] {
      ReportRunError(CString("write error 112, disk full: Take.wav"));
      if (i == 0) ReportRunError(CString("no space on disk for buffer: Take.wav"));
    });
  for (std::thread& t : vThreads) t.join();
  const std::string strErr = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(RunErrorReported());
  const bool fOneOrder = strErr ==
                         "\nwrite error 112, disk full: Take.wav\n"
                         "\nno space on disk for buffer: Take.wav\n";
  const bool fOtherOrder = strErr ==
                           "\nno space on disk for buffer: Take.wav\n"
                           "\nwrite error 112, disk full: Take.wav\n";
  EXPECT_TRUE(fOneOrder || fOtherOrder) << strErr;
  ResetRunError();
  EXPECT_FALSE(RunErrorReported());
}

}  // namespace
