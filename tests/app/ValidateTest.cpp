// Validation with a fixed clock: recording times become absolute, playing
// times stay positions; the case of the file name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestDir.h"
#include "Validate.h"

namespace {

const double dMidnight = 730119.0 * 86400.0;  // 1 January 2000
const double dDay = 86400.0;

double Hours(double h) { return h * 3600.0; }

struct TimeCase {
  const char* pszTitle;
  double dNowHours;  // the time of day now
  ULONG fRecord;
  double dStart, dEnd, dDuration;  // as the options give them
  double dStartAfter, dEndAfter;   // after validation, relative to midnight
};

class ValidateTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ValidateTimes, AbsoluteWhenRecording) {
  const TimeCase& c = GetParam();
  CRunSettings rs;
  std::strcpy(rs.szFileName, "x");
  rs.fRecord = c.fRecord;
  rs.dStartTime = c.dStart;
  rs.dEndTime = c.dEnd;
  rs.dDuration = c.dDuration;
  ASSERT_TRUE(ValidateSettings(rs, dMidnight + Hours(c.dNowHours), dMidnight)) << c.pszTitle;
  double dBase = c.fRecord ? dMidnight : 0.0;
  if (c.dStartAfter == YM_NO_TIME)
    EXPECT_EQ(rs.dStartTime, YM_NO_TIME) << c.pszTitle;
  else
    EXPECT_DOUBLE_EQ(rs.dStartTime - dBase, c.dStartAfter) << c.pszTitle;
  if (c.dEndAfter == YM_NO_TIME)
    EXPECT_EQ(rs.dEndTime, YM_NO_TIME) << c.pszTitle;
  else
    EXPECT_DOUBLE_EQ(rs.dEndTime - dBase, c.dEndAfter) << c.pszTitle;
  EXPECT_EQ(rs.dDuration, c.dDuration) << c.pszTitle;
}

const double N = YM_NO_TIME;

const TimeCase aTimeCases[] = {
    {"23:00 to 01:00, before 23:00", 22, 1, Hours(23), Hours(1), N, Hours(23), dDay + Hours(1)},
    {"23:00 to 01:00, after 23:00", 23.5, 1, Hours(23), Hours(1), N, dDay + Hours(23),
     2 * dDay + Hours(1)},
    {"start later today", 10, 1, Hours(12), N, N, Hours(12), N},
    {"start passed: tomorrow", 13, 1, Hours(12), N, N, dDay + Hours(12), N},
    {"end only, passed", 13, 1, N, Hours(12), N, N, dDay + Hours(12)},
    {"start before end, both later", 8, 1, Hours(9), Hours(10), N, Hours(9), Hours(10)},
    {"start equals now", 9, 1, Hours(9), N, N, Hours(9), N},
    {"duration unchanged", 9, 1, N, N, Hours(25), N, N},
    {"playing: positions unchanged", 13, 0, 90, 120, 30, 90, 120},
    {"playing: start equals end", 13, 0, 90, 90, N, 90, 90},
};

INSTANTIATE_TEST_SUITE_P(Table, ValidateTimes, ::testing::ValuesIn(aTimeCases));

// The case of the name: a new file (a recording, "/cfn", "/o") goes to the
// name as typed; playing and "/app" take the capitalised name on the last
// path component when nothing has the typed name and that file exists. The
// names are made inside a fresh directory, with the files of the case
// present.
enum NameMode { PLAY, RECORD, CFN, APPEND, OVERWRITE };

struct NameCase {
  const char* pszName;
  NameMode mode;
  std::vector<std::string> vFiles;  // present before validation; "@x" a dangling link
  const char* pszAfter;
};

class ValidateName : public TestDir, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ValidateName, TypedOrStoredCapitalised) {
  const NameCase& c = GetParam();
  std::filesystem::create_directories(dir_ / "sub");
  std::filesystem::create_directories(dir_ / "john.doe");
  for (const std::string& strFile : c.vFiles) {
    if (strFile[0] == '@')
      std::filesystem::create_symlink(Path("missing-target"), Path(strFile.substr(1)));
    else
      std::ofstream(Path(strFile)) << "x";
  }
  CRunSettings rs;
  rs.opt.ulNewNameMode = c.mode == CFN ? 1 : 0;
  std::strcpy(rs.szFileName, Path(c.pszName).c_str());
  rs.fRecord = c.mode != PLAY;
  rs.fAppend = c.mode == APPEND;
  rs.fOverwrite = c.mode == OVERWRITE;
  ASSERT_TRUE(ValidateSettings(rs, dMidnight, dMidnight));
  EXPECT_EQ(std::string(rs.szFileName), Path(c.pszAfter));
}

const NameCase aNameCases[] = {
    {"talk", RECORD, {}, "talk.wav"},
    {"talk", RECORD, {"Talk.wav"}, "talk.wav"},  // a new file beside the old one
    {"talk", CFN, {}, "talk.wav"},
    {"talk", CFN, {"Talk.wav"}, "talk.wav"},
    {"talk", CFN, {"talk.wav"}, "talk.wav"},  // the follow-on names start from it
    {"talk", RECORD, {"talk.wav"}, "talk.wav"},  // refused later: the file exists
    {"talk", RECORD, {"@talk.wav"}, "talk.wav"},
    {"talk", PLAY, {}, "talk.wav"},
    {"talk", PLAY, {"Talk.wav"}, "Talk.wav"},
    {"talk", PLAY, {"talk.wav", "Talk.wav"}, "talk.wav"},
    {"talk", PLAY, {"@talk.wav", "Talk.wav"}, "talk.wav"},
    {"talk", APPEND, {}, "talk.wav"},
    {"talk", APPEND, {"talk.wav"}, "talk.wav"},
    {"talk", APPEND, {"Talk.wav"}, "Talk.wav"},
    {"talk", APPEND, {"talk.wav", "Talk.wav"}, "talk.wav"},
    {"talk", OVERWRITE, {}, "talk.wav"},
    {"talk", OVERWRITE, {"talk.wav"}, "talk.wav"},
    {"talk", OVERWRITE, {"Talk.wav"}, "talk.wav"},  // never replaces another file
    {"sub/talk", RECORD, {}, "sub/talk.wav"},
    {"sub/talk", PLAY, {"sub/Talk.wav"}, "sub/Talk.wav"},
    {"sub/talk", APPEND, {"sub/Talk.wav"}, "sub/Talk.wav"},
    {"john.doe/talk", RECORD, {}, "john.doe/talk.wav"},  // a "." in a directory
    {"john.doe/talk", PLAY, {"john.doe/Talk.wav"}, "john.doe/Talk.wav"},
    {"john.doe/talk.raw", APPEND, {"john.doe/Talk.raw"}, "john.doe/Talk.raw"},
    {"\xe4rger", PLAY, {"\xc4rger.wav"}, "\xe4rger.wav"},  // letters a to z only
    {"Zoo", RECORD, {}, "Zoo.wav"},
    {"1take", PLAY, {"1take.wav"}, "1take.wav"},
    {"my.dir\\test", RECORD, {}, "my.dir\\test"},  // "\\" separates nothing here
    {"my.dir\\test", PLAY, {"My.dir\\test"}, "My.dir\\test"},
};

INSTANTIATE_TEST_SUITE_P(Table, ValidateName, ::testing::ValuesIn(aNameCases));

TEST(ValidateMaxSize, TooBigWithoutTheFileApi) {
  CRunSettings rs;
  rs.opt.ullMaxFileSize = 3000000000ull;
  std::strcpy(rs.szFileName, "x");
  rs.f64BitApi = 0;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ValidateSettings(rs, dMidnight, dMidnight));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Max file size 3,000,000,000 too big, change to 2,147,483,647\n");
  EXPECT_EQ(rs.opt.ullMaxFileSize, 2147483647ull);

  rs.opt.ullMaxFileSize = 3000000000ull;
  rs.f64BitApi = 1;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(ValidateSettings(rs, dMidnight, dMidnight));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(rs.opt.ullMaxFileSize, 3000000000ull);
}

TEST(ValidateQApi, WithoutTheFileApi) {
  CRunSettings rs;
  rs.fQueryFileApi = 1;
  std::strcpy(rs.szFileName, "x");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(ValidateSettings(rs, dMidnight, dMidnight));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "64 bit file API not supportet\n");
}

}  // namespace
