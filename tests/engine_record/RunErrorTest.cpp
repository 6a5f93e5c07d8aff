// The run's error result: each reason once, on a line of its own, from any
// thread; the entry turns a reported error into exit code 1000.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Entry.h"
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

LONG StageReportingAnError(const CRunSettings&) {
  ReportRunError(CString("the device is lost"));
  return 27;  // ended as by Esc, but the error outranks it
}

LONG StageThrowingTheSameReason(const CRunSettings&) {
  ReportRunError(CString("the device is lost"));
  throw CString("the device is lost");
}

LONG StageEndingByItself(const CRunSettings&) { return 0; }

TEST(RunError, AReportedErrorMakesTheEntryReturn1000) {
  struct Case {
    const char* pszName;
    PFNRUNSTAGE pfn;
    LONG lExit;
    const char* pszStderr;
  };
  const Case aCases[] = {
      {"reported", StageReportingAnError, YM_EXIT_RUN_ERROR, "\nthe device is lost\n"},
      {"reported and thrown", StageThrowingTheSameReason, YM_EXIT_RUN_ERROR,
       "\nthe device is lost\n"},
      // The error of an earlier run in the process is forgotten.
      {"ended by itself", StageEndingByItself, 0, ""},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    ::testing::internal::CaptureStderr();
    const LONG lExit = ProgramEntry(c.pfn, "take");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.pszStderr);
    EXPECT_EQ(lExit, c.lExit);
  }
}

}  // namespace
