// NextFileName: numbered and date-and-time names of follow-on files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NextFileName.h"
#include "os2cp.h"

namespace {

namespace fs = std::filesystem;

class NextName : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sonilo-names-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_.string() + "/" + name; }
  static void Touch(const std::string& strPath) { std::ofstream(strPath) << "x"; }

  // One call with a 256-byte buffer; "" when no name came back.
  static std::string Next(const std::string& strGiven, ULONG ulMode, ULONG* pulNumber,
                          PFNYMGETDATETIME pfn = DosGetDateTime) {
    char szName[YM_FILE_NAME_SIZE];
    std::memset(szName, '#', sizeof szName);
    PSZ psz = NextFileName(strGiven.c_str(), ulMode, pulNumber, szName, sizeof szName, pfn);
    if (!psz) return "";
    EXPECT_EQ(psz, szName);
    return psz;
  }

  fs::path dir_;
};

// --------------------------------------------------------- numbered names

struct NumberedCase {
  const char* pszGiven;  // below the test directory
  ULONG ulStart;         // the file number before the first call
  const char* pszResult;
};

TEST_F(NextName, NumberedNameTable) {
  const NumberedCase cases[] = {
      {"take.wav", 0, "take-001.wav"},
      {"take", 0, "take-001"},
      {"rec/take.wav", 41, "rec/take-042.wav"},
      {"take.wav", 998, "take-999.wav"},
      {"take.wav", 999, "take-1000.wav"},
      {"take.wav", 12344, "take-12345.wav"},
      {"take.final.wav", 0, "take.final-001.wav"},
      {"take.", 0, "take-001."},
      // A "." in a directory is not an extension, with either separator.
      {"my.dir/take", 0, "my.dir/take-001"},
      {"my.dir\\take", 0, "my.dir\\take-001"},
      {"my.dir\\take.wav", 0, "my.dir\\take-001.wav"},
      {"./take", 0, "./take-001"},
      {".hidden", 0, "-001.hidden"},
  };
  for (const NumberedCase& c : cases) {
    SCOPED_TRACE(c.pszGiven);
    ULONG ulNumber = c.ulStart;
    EXPECT_EQ(Next(Path(c.pszGiven), YM_NAME_MODE_NONE, &ulNumber), Path(c.pszResult));
    EXPECT_EQ(ulNumber, c.ulStart + 1);
  }
}

TEST_F(NextName, DriveStyleNamesWithBackslashes) {
  // Drive-style names with backslashes, as relative names of this system.
  ULONG ulNumber = 0;
  EXPECT_EQ(Next("C:\\rec\\take.wav", YM_NAME_MODE_NUMBERED, &ulNumber), "C:\\rec\\take-001.wav");
  EXPECT_EQ(Next("C:\\rec\\take.wav", YM_NAME_MODE_NUMBERED, &ulNumber), "C:\\rec\\take-002.wav");
  ulNumber = 999;
  EXPECT_EQ(Next("C:\\rec\\take.wav", YM_NAME_MODE_NUMBERED, &ulNumber), "C:\\rec\\take-1000.wav");
  ulNumber = 0;
  EXPECT_EQ(Next("C:\\my.dir\\take", YM_NAME_MODE_NUMBERED, &ulNumber), "C:\\my.dir\\take-001");
}

TEST_F(NextName, SplitsOfARecordingCountOn) {
  // take.wav, size limit reached three times.
  const std::string strGiven = Path("take.wav");
  Touch(strGiven);
  ULONG ulNumber = 0;
  for (const char* psz : {"take-001.wav", "take-002.wav", "take-003.wav"}) {
    const std::string strName = Next(strGiven, YM_NAME_MODE_NONE, &ulNumber);
    EXPECT_EQ(strName, Path(psz));
    Touch(strName);  // the recording goes on in it
  }
  EXPECT_EQ(ulNumber, 3u);
}

TEST_F(NextName, ExistingFilesAreSkipped) {
  // "/cfn" with take.wav present: the first file is take-001.wav; with
  // take-002.wav already there the first split goes to take-003.wav.
  const std::string strGiven = Path("take.wav");
  Touch(strGiven);
  Touch(Path("take-002.wav"));
  ULONG ulNumber = 0;
  const std::string strFirst = Next(strGiven, YM_NAME_MODE_NUMBERED, &ulNumber);
  EXPECT_EQ(strFirst, Path("take-001.wav"));
  Touch(strFirst);
  EXPECT_EQ(Next(strGiven, YM_NAME_MODE_NUMBERED, &ulNumber), Path("take-003.wav"));
  EXPECT_EQ(ulNumber, 3u);
  // A later file that went missing is not reused: numbers only rise.
  fs::remove(strFirst);
  EXPECT_EQ(Next(strGiven, YM_NAME_MODE_NUMBERED, &ulNumber), Path("take-004.wav"));
}

// Every name in use is skipped: a directory, a symbolic link whose target
// is missing, a link to a directory.
TEST_F(NextName, EveryNameInUseIsSkipped) {
  fs::create_directory(Path("take-001.wav"));
  fs::create_symlink(Path("missing"), Path("take-002.wav"));
  fs::create_directory_symlink(Path("take-001.wav"), Path("take-003.wav"));
  ULONG ulNumber = 0;
  EXPECT_EQ(Next(Path("take.wav"), YM_NAME_MODE_NONE, &ulNumber), Path("take-004.wav"));
}

TEST_F(NextName, GivenBufferMayHoldTheGivenName) {
  char szName[YM_FILE_NAME_SIZE];
  std::strcpy(szName, "take.wav");
  ULONG ulNumber = 0;
  ASSERT_EQ(NextFileName(szName, YM_NAME_MODE_NONE, &ulNumber, szName, sizeof szName), szName);
  // Relative to the current directory, which holds no such file.
  if (!fs::exists("take-001.wav")) {
    EXPECT_STREQ(szName, "take-001.wav");
  }
}

TEST_F(NextName, NameThatDoesNotFitIsRefused) {
  ULONG ulNumber = 0;
  // "abcd" + "-001" + ".wav" = 12 characters: fits 13 bytes, not 12.
  char szName[13];
  EXPECT_EQ(NextFileName("abcd.wav", YM_NAME_MODE_NONE, &ulNumber, szName, 13), szName);
  EXPECT_STREQ(szName, "abcd-001.wav");
  ulNumber = 0;
  std::memset(szName, '#', sizeof szName);
  EXPECT_EQ(NextFileName("abcd.wav", YM_NAME_MODE_NONE, &ulNumber, szName, 12), nullptr);
  EXPECT_STREQ(szName, "");
  EXPECT_EQ(szName[12], '#') << "nothing written beyond the buffer";

  // A given name of 300 characters in a 256-byte buffer, in both modes.
  const std::string strLong(300, 'n');
  char szBig[YM_FILE_NAME_SIZE];
  EXPECT_EQ(NextFileName(strLong.c_str(), YM_NAME_MODE_NONE, &ulNumber, szBig, sizeof szBig),
            nullptr);
  EXPECT_EQ(NextFileName(strLong.c_str(), YM_NAME_MODE_DATETIME, &ulNumber, szBig, sizeof szBig),
            nullptr);
  EXPECT_EQ(NextFileName(nullptr, YM_NAME_MODE_NONE, &ulNumber, szBig, sizeof szBig), nullptr);
  EXPECT_EQ(NextFileName("x", YM_NAME_MODE_NONE, nullptr, szBig, sizeof szBig), nullptr);
}

// --------------------------------------------------- date-and-time names

// A clock that answers from a list; the last reading repeats.
std::vector<DATETIME> g_readings;
size_t g_cReads = 0;

APIRET FakeClock(PDATETIME pdt) {
  const size_t i = g_cReads < g_readings.size() ? g_cReads : g_readings.size() - 1;
  ++g_cReads;
  *pdt = g_readings[i];
  return NO_ERROR;
}

DATETIME At(USHORT usYear, UCHAR month, UCHAR day, UCHAR hours, UCHAR minutes, UCHAR seconds,
            UCHAR hundredths) {
  DATETIME dt{};
  dt.year = usYear;
  dt.month = month;
  dt.day = day;
  dt.hours = hours;
  dt.minutes = minutes;
  dt.seconds = seconds;
  dt.hundredths = hundredths;
  return dt;
}

TEST_F(NextName, DateAndTimeNames) {
  g_readings = {At(2024, 3, 5, 14, 7, 9, 37), At(2024, 3, 5, 14, 7, 9, 40)};
  g_cReads = 0;
  const std::string strGiven = Path("take.wav");
  ULONG ulNumber = 5;

  EXPECT_EQ(Next(strGiven, YM_NAME_MODE_DATETIME, &ulNumber, FakeClock),
            Path("take20240305140709.wav"));
  EXPECT_EQ(g_cReads, 1u);
  EXPECT_EQ(ulNumber, 5u) << "the file number belongs to numbered names";

  // Two names in one second: the second one gets the hundredths.
  Touch(Path("take20240305140709.wav"));
  g_cReads = 0;
  EXPECT_EQ(Next(strGiven, YM_NAME_MODE_DATETIME, &ulNumber, FakeClock),
            Path("take2024030514070937.wav"));
  EXPECT_EQ(g_cReads, 1u) << "the same reading serves the longer form";

  // That one exists too: the clock is read again after a pause.
  Touch(Path("take2024030514070937.wav"));
  g_cReads = 0;
  EXPECT_EQ(Next(strGiven, YM_NAME_MODE_DATETIME, &ulNumber, FakeClock),
            Path("take2024030514070940.wav"));
  EXPECT_EQ(g_cReads, 2u);
}

TEST_F(NextName, DateAndTimeFieldsArePadded) {
  g_readings = {At(987, 1, 2, 3, 4, 5, 6)};
  g_cReads = 0;
  ULONG ulNumber = 0;
  EXPECT_EQ(Next("C:\\rec\\take.wav", YM_NAME_MODE_DATETIME, &ulNumber, FakeClock),
            "C:\\rec\\take09870102030405.wav");
  Touch(Path("t09870102030405"));
  g_cReads = 0;
  EXPECT_EQ(Next(Path("t"), YM_NAME_MODE_DATETIME, &ulNumber, FakeClock),
            Path("t0987010203040506"));
}

TEST_F(NextName, TwoNamesWithinOneSecondOnTheRealClock) {
  const std::string strGiven = Path("live.wav");
  const size_t cchStem = Path("live").size();
  ULONG ulNumber = 0;
  // The two calls fall into one second nearly always; retry when a second
  // boundary fell between them.
  for (int iTry = 0; iTry < 5; ++iTry) {
    const std::string strFirst = Next(strGiven, YM_NAME_MODE_DATETIME, &ulNumber);
    ASSERT_EQ(strFirst.size(), cchStem + 14 + 4) << strFirst;
    Touch(strFirst);
    const std::string strSecond = Next(strGiven, YM_NAME_MODE_DATETIME, &ulNumber);
    ASSERT_FALSE(fs::exists(strSecond)) << strSecond;
    if (strSecond.size() == strFirst.size()) continue;  // the next second began
    ASSERT_EQ(strSecond.size(), cchStem + 16 + 4) << strSecond;
    EXPECT_EQ(strSecond.substr(0, cchStem + 14), strFirst.substr(0, cchStem + 14))
        << "the same second, with its hundredths";
    EXPECT_EQ(strSecond.substr(strSecond.size() - 4), ".wav");
    return;
  }
  FAIL() << "no two names fell into one second";
}

}  // namespace
