// The program's entry turns a run error reported by a stage (on any thread,
// engine/RunError.h) into exit code 1000, also when the stage ended
// otherwise or threw the same reason; an earlier run's error is forgotten.
#include <gtest/gtest.h>

#include <string>

#include "Entry.h"
#include "RunError.h"

namespace {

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
