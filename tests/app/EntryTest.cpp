// The program entry in the test process: command lines through the parser,
// the option loop and validation, with the settings that reach the run stage
// or the messages of the early exits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Entry.h"
#include "File.h"
#include "SettingsDump.h"
#include "UsageGolden.h"

namespace {

// The run stage is passed as a plain function pointer and cannot carry state, so it leaves its
// results in these two globals. RunEntry resets them before each run.
std::string g_strDump;
bool g_fRunReached = false;

// Stands in for the real run stage: it records the settings and plays or records nothing. The 42
// differs from the program's own exit codes tested here, so finding it in lExit shows that the run
// stage's result was passed through.
LONG CaptureRunStage(const CRunSettings& rs) {
  g_strDump = DumpSettings(rs);
  g_fRunReached = true;
  return 42;
}

// Ends the run stage with an exception instead of a result. It does not set g_fRunReached, so that
// flag says nothing after a run with it.
LONG FailingRunStage(const CRunSettings&) { throw CString("device %s not there", "hw:9"); }

struct EntryResult {
  LONG lExit;
  std::string strStdout;
  std::string strStderr;
};

// Runs one command line through ProgramEntry and collects its exit code and both output streams.
// The settings do not come back in the result: they are in g_strDump until the next call clears
// it.
EntryResult RunEntry(const char* pszLine, PFNRUNSTAGE pfn = CaptureRunStage) {
  g_strDump.clear();
  g_fRunReached = false;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Has to stay between the start and the end of the capture, or the output would go to the test
  // log and the strings would be empty.
  LONG lExit = ProgramEntry(pfn, pszLine);
  EntryResult r;
  r.lExit = lExit;
  r.strStdout = ::testing::internal::GetCapturedStdout();
  r.strStderr = ::testing::internal::GetCapturedStderr();
  return r;
}

// "name=value" pairs separated by blanks; a value may not contain a blank.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& strPairs) {
  std::vector<std::pair<std::string, std::string>> v;
  size_t i = 0;
  while (i < strPairs.size()) {
    size_t j = strPairs.find(' ', i);
    // The last pair has no blank behind it; it ends with the string, and i = j + 1 then ends the
    // loop.
    if (j == std::string::npos) j = strPairs.size();
    std::string strPair = strPairs.substr(i, j - i);
    size_t k = strPair.find('=');
    // Splits at the first '=' only, and the value may be empty: "file= stdout=1" gives file with
    // "" and stdout with "1". A piece without '=' is dropped, as is the empty piece between two
    // blanks.
    if (k != std::string::npos) v.emplace_back(strPair.substr(0, k), strPair.substr(k + 1));
    i = j + 1;
  }
  return v;
}

// One row of the table: a command line and the settings to compare. Settings that a row does not
// name are not looked at, so a row lists just what its options are meant to change.
struct SettingsCase {
  const char* pszLine;
  const char* pszExpected;  // settings that must have these values
};

class EntrySettings : public ::testing::TestWithParam<SettingsCase> {};

// Runs once for each row. Reaching the run stage is asserted first, since without it the dump is
// empty and each comparison would fail without showing why; the message therefore carries both
// streams.
TEST_P(EntrySettings, ReachRunStage) {
  const SettingsCase& c = GetParam();
  EntryResult r = RunEntry(c.pszLine);
  ASSERT_TRUE(g_fRunReached) << c.pszLine << "\nstdout: " << r.strStdout
                             << "\nstderr: " << r.strStderr;
  EXPECT_EQ(r.lExit, 42);
  EXPECT_EQ(r.strStdout, "");
  std::map<std::string, std::string> map = ParseSettingsDump(g_strDump);
  for (const auto& pair : Pairs(c.pszExpected)) {
    // Looked up before the comparison because map[] inserts an empty string for a missing name,
    // and that would pass for a row that expects an empty value, such as "file=".
    ASSERT_TRUE(map.count(pair.first)) << pair.first;
    EXPECT_EQ(map[pair.first], pair.second) << c.pszLine << ": " << pair.first;
  }
}

// Some values follow from arithmetic. Times are read from the right as seconds, minutes and hours:
// 23:00 is 23 * 60 = 1380, 25:00:00 is 25 * 3600 = 90000, 1:30.25 is 90.25. Device 65537 arrives
// as 1, its low 16 bits. A source given as a number carries the top bit, so 9 becomes 0x80000009
// while the name LINE gives 0x9; 12abc is read as 12, which is 0xC. The comma in 44,100 only
// groups digits.
const SettingsCase aSettingsCases[] = {
    // defaults: playing "x.wav"
    {"x",
     "record=0 file=x.wav start=-1.00 end=-1.00 duration=-1.00 bits=16 rate=44100 channels=2 "
     "datatype=0x1 mixbuf=0 ringbuf=16 source=0xF device=0 showlevel=0 noise=0 trail=200 "
     "volume=-1 mastervolume=-1 rexx=(none) append=0 overwrite=0 stdout=0 ulNewNameMode=0 "
     "fLowPriority=0 ulPlayBufferCount=4 fPauseOnStart=0 fNewFileKey=0 fQueryFileApi=0 "
     "fYellowBar=1 fRedBar=1 ulYellowLevel=85 fOsz=0 fNoCodePage=0 fDebug=0 fRecDebug=0 "
     "fEndAfterTrail=0"},
    // several files to play; the device by name
    {"a b.wav c", "record=0 file=a.wav files=b.wav|c.wav"},
    {"x", "files=(none) devicename=(none)"},
    {"--device=plughw:1 /i:3 x", "devicename=plughw:1 device=3 file=x.wav files=(none)"},
    {"--device plughw:1 x", "devicename=plughw:1 file=x.wav files=(none)"},
    {"x --device=\"a\"\"b\"", "devicename=a\"b file=x.wav"},
    {"/r --device hw:0 x", "devicename=hw:0 record=1 file=x.wav"},
    // numbers
    {"/f:44,100 x", "record=1 rate=44100 file=x.wav"},
    {"/f:abc x", "record=1 rate=0"},
    {"-F:22050 x", "rate=22050"},
    {"/i:65537 x", "device=1 record=0"},
    {"/i:3 x", "device=3"},
    {"/v:50 /mv:60 x", "volume=50 mastervolume=60 record=0"},
    {"/rb:32 x", "ringbuf=32 record=1"},
    {"/np:50 /t:300 x", "noise=50 trail=300 record=1"},
    {"/ycl:70 x", "ulYellowLevel=70 record=1"},
    {"/bufcnt:8 x", "ulPlayBufferCount=8 record=0"},
    {"/max:1025 x", "ullMaxFileSize=1025 record=1"},
    // audio sources
    {"/src:LINE x", "source=0x9"},
    {"/src:line x", "source=0x9"},
    {"/src:9 x", "source=0x80000009"},
    {"/src:12abc x", "source=0x8000000C"},
    {"/src:nothing x", "source=0xF"},
    {"/src:Mic x", "source=0x8"},
    {"/src:midi_stream x", "source=0x1"},
    {"/src:NULL x", "source=0x15"},
    // new names
    {"/cfn x", "ulNewNameMode=1 record=1"},
    {"/cfn:d x", "ulNewNameMode=2 record=1"},
    {"/cfn:default x", "ulNewNameMode=2"},
    // formats
    {"/u x", "datatype=0x101 bits=8 record=1"},
    {"/a x", "datatype=0x102 bits=8"},
    {"/d /8 x", "datatype=0x103 bits=16"},
    {"/8 x", "datatype=0x1 bits=8"},
    {"/u /d x", "datatype=0x103 bits=16"},
    {"/m x", "channels=1 record=1"},
    // switches
    {"/nyc x", "record=1 fYellowBar=0 fRedBar=1"},
    {"/nrc x", "record=1 fRedBar=0"},
    {"/sp /sl x", "showlevel=1 record=0"},
    {"/end /p /LowPri /recdebug /osz /nocp x",
     "fEndAfterTrail=1 fPauseOnStart=1 fLowPriority=1 fRecDebug=1 fOsz=1 fNoCodePage=1 record=0"},
    {"/en x", "fNewFileKey=1 record=1"},
    {"/debug x", "fDebug=1 mixbuf=400"},
    {"/ExcDump /ExcSignal x", "record=0 file=x.wav"},
    // a recording into a file that does not exist yet keeps the typed name
    {"/app x", "append=1 record=1 file=x.wav"},
    {"/o x", "overwrite=1 record=1 file=x.wav"},
    // times (playing: positions in the file, unchanged)
    {"/st:90 x", "start=90.00"},
    {"/st:23:00 /et:1:00:00 x", "start=1380.00 end=3600.00"},
    {"/ct:25:00:00 x", "duration=90000.00"},
    {"/ct:1:30.25 /r x", "duration=90.25"},
    // file names
    {"test", "file=test.wav record=0"},
    {"/r test", "file=test.wav"},
    {"/r talk.raw", "file=talk.raw"},
    {"my.dir\\test", "file=my.dir\\test"},
    // the last path component decides on the extension; a recording keeps
    // the name as typed
    {"/r /sonilo-none/talk", "file=/sonilo-none/talk.wav"},
    {"/r ../sonilo-none/talk", "file=../sonilo-none/talk.wav"},
    {"/r /sonilo-none/john.doe/talk", "file=/sonilo-none/john.doe/talk.wav"},
    {"/r /o talk", "file=talk.wav"},
    {"/r 1take", "file=1take.wav"},
    {"/r CON", "file= stdout=1"},
    {"con", "file= stdout=1"},
    {"/rexx:\"my.cmd\" x", "rexx=my.cmd"},
};

// Makes one test of each row, named by its index in the table. A row inserted in the middle
// renumbers those after it, which matters when a test is picked by a filter.
INSTANTIATE_TEST_SUITE_P(Table, EntrySettings, ::testing::ValuesIn(aSettingsCases));

// Kept out of the table because Pairs splits at blanks and could not express these values. The
// quotes keep each name in one piece, and the extension is still added to the file name.
TEST(EntrySettingsText, BlanksInValues) {
  RunEntry("/rexx:\"my proc.cmd\" \"My Song\"");
  ASSERT_TRUE(g_fRunReached);
  std::map<std::string, std::string> map = ParseSettingsDump(g_strDump);
  EXPECT_EQ(map["rexx"], "my proc.cmd");
  EXPECT_EQ(map["file"], "My Song.wav");
}

// Exits before the run stage: the usage screen with a message, or a line of
// their own. A refused command line ends with exit code 2.
struct ExitCase {
  // A row sets exactly one of the two pointers below; the test takes pszStdout only when
  // pszUsageMessage is null.
  const char* pszLine;
  const char* pszUsageMessage;  // the usage screen headed by this message, or null
  const char* pszStdout;        // else exactly this on standard output
};

class EntryExit : public ::testing::TestWithParam<ExitCase> {};

// Besides the exit code, this checks that the run stage was not called and that the refusal went
// to standard output, with nothing on standard error.
TEST_P(EntryExit, EndsWithExitCode2) {
  const ExitCase& c = GetParam();
  EntryResult r = RunEntry(c.pszLine);
  EXPECT_FALSE(g_fRunReached) << c.pszLine;
  EXPECT_EQ(r.lExit, YM_EXIT_USAGE) << c.pszLine;
  if (c.pszUsageMessage)
    EXPECT_EQ(r.strStdout, ExpectedUsageRedirected(c.pszUsageMessage)) << c.pszLine;
  else
    EXPECT_EQ(r.strStdout, c.pszStdout) << c.pszLine;
  EXPECT_EQ(r.strStderr, "");
}

// These strings have to be defined before aExitCases, which stores their c_str() pointers: objects
// in one file are initialized in the order of their definitions. They also have to live as long as
// the tests, since the rows hold pointers and not the text.
const std::string strLongName(300, 'n');
const std::string strLongLine = "/r " + strLongName;
// The limit counts the added extension: 252 characters alone would fit into 255, but 252 + 4 = 256
// do not.
const std::string strAlmostLong = std::string(252, 'n');  // 256 with ".wav"
const std::string strAlmostLongSecond = "x " + strAlmostLong;  // the second file too

// The rows also fix which complaint wins: "/cfn /app /o" without a file reports the missing name,
// not the conflict of the three options. Positions are bound to a day, so /st:25:00:00 is refused
// although the same text is a valid duration for /ct. With minutes given, the seconds may not pass
// 59: 1:90 is refused, while 90 alone is accepted as 90 seconds.
const ExitCase aExitCases[] = {
    {"", "no filename specified", nullptr},
    {"/r /f:8000", "no filename specified", nullptr},
    {"/QApi", "no filename specified", nullptr},
    {"/zz x", "unknown parameter \"/zz\"", nullptr},
    {"/r:1 x", "Unexpected value \"1\" after \"/r\"", nullptr},
    {"/f x", "missing argument after \"/f\"", nullptr},
    {"/r a b", "unexpected argument \"b\"", nullptr},
    {"a /r b", "unexpected argument \"b\"", nullptr},
    {"x --device", "missing argument after \"--device\"", nullptr},
    {"x --device=", "missing argument after \"--device\"", nullptr},
    {"/cfn:D x", "Invalid date format for new names in parameter /cfn", nullptr},
    {"/cfn:dd x", "Invalid date format for new names in parameter /cfn", nullptr},
    {"/st:25:00:00 x", "hh value > as 23 in 25:00:00", nullptr},
    {"/et:24:00:00 x", "hh value > as 23 in 24:00:00", nullptr},
    {"/st:1:90 x", "ss value > as 59 in 1:90", nullptr},
    {"/st:20 /et:10 x", "end befor start", nullptr},
    {"/st:23:00:00 /et:01:00:00 x", "end befor start", nullptr},
    {strLongLine.c_str(), "filename too long, at most 255 characters", nullptr},
    {strAlmostLong.c_str(), "filename too long, at most 255 characters", nullptr},
    {strAlmostLongSecond.c_str(), "filename too long, at most 255 characters", nullptr},
    {"/o /app x", nullptr, "/cfn, /a and /o can not together used\n"},
    {"/cfn /o x", nullptr, "/cfn, /a and /o can not together used\n"},
    {"/cfn:d /app x", nullptr, "/cfn, /a and /o can not together used\n"},
    {"/cfn /app /o", "no filename specified", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryExit, ::testing::ValuesIn(aExitCases));

// With a file name /QApi reports and ends with 0, without starting the run; alone it is refused
// for the missing name, as in the table above. The expected text asks CFile, so the test holds on
// either kind of system.
TEST(EntryQApi, ReportsTheFileApi) {
  EntryResult r = RunEntry("/QApi x");
  EXPECT_FALSE(g_fRunReached);
  EXPECT_EQ(r.lExit, 0);
  EXPECT_EQ(r.strStdout, CFile::Has64BitApi() ? "64 bit file API is supportet\n"
                                              : "64 bit file API not supportet\n");
}

// "/?" shows the usage screen and goes on; without a file name it is shown
// again with "no filename specified", and the exit code stays 0 (the screen
// was asked for).
TEST(EntryUsage, QuestionMarkAloneShowsTheScreenTwice) {
  EntryResult r = RunEntry("/?");
  EXPECT_FALSE(g_fRunReached);
  EXPECT_EQ(r.lExit, 0);
  // The order counts: first the screen that was asked for, without a message, then the one headed
  // by the complaint.
  EXPECT_EQ(r.strStdout,
            ExpectedUsageRedirected(nullptr) + ExpectedUsageRedirected("no filename specified"));
}

TEST(EntryUsage, LongHelpAndVersion) {
  // The expected text is a std::string here, because the usage screen is built when the test runs
  // and a bare pointer to it would not keep it alive.
  const struct {
    const char* pszLine;
    std::string strStdout;
  } aCases[] = {
      {"--help", ExpectedUsageRedirected(nullptr)},
      {"/r --help x", ExpectedUsageRedirected(nullptr)},
      {"--version", "sonilo 0.17\n"},
      {"x --version /zz", "sonilo 0.17\n"},
      {"--version --help", "sonilo 0.17\n"},
      {"--speed=0 --help x", ExpectedUsageRedirected(nullptr)},  // no value checked before it
  };
  // Whichever of the two long options comes first decides: --version before --help prints only the
  // version. What follows is not examined, so the unknown /zz behind --version raises no
  // complaint, and a valid option in front, such as /r, does not matter.
  for (const auto& c : aCases) {
    EntryResult r = RunEntry(c.pszLine);
    EXPECT_FALSE(g_fRunReached) << c.pszLine;
    EXPECT_EQ(r.lExit, 0) << c.pszLine;
    EXPECT_EQ(r.strStdout, c.strStdout) << c.pszLine;
    EXPECT_EQ(r.strStderr, "") << c.pszLine;
  }
  // Quoted, it is a file name; glued to more text, an unknown option.
  EntryResult r = RunEntry("\"--help\"");
  // The quotes take away the option's meaning, so --help is played as a file and the run stage is
  // reached.
  EXPECT_TRUE(g_fRunReached);
  r = RunEntry("--helpme x");
  EXPECT_FALSE(g_fRunReached);
  EXPECT_EQ(r.lExit, YM_EXIT_USAGE);
  EXPECT_EQ(r.strStdout, ExpectedUsageRedirected("unknown parameter \"--helpme\""));
}

// Unlike --help, these switches do not end the program: each prints the screen once, and with a
// file name given the run follows.
TEST(EntryUsage, HelpThenRun) {
  EntryResult r = RunEntry("/h /? x");
  EXPECT_TRUE(g_fRunReached);
  EXPECT_EQ(r.strStdout, ExpectedUsageRedirected(nullptr) + ExpectedUsageRedirected(nullptr));
}

// The maximum file size: "too small" on standard error, the run goes on.
TEST(EntryMaxSize, TooSmall) {
  // The bound itself is reported too: 1024 gives the message and stays 1024, whereas 1025 passes
  // unchanged in the settings table. The message groups digits by commas, and the option accepts
  // them, so 1,000 is read as 1000.
  const struct {
    const char* pszLine;
    const char* pszStderr;
  } aCases[] = {
      {"/max:1024 x", "Max file size 1,024 too small, change to 1,024\n"},
      {"/max:0 x", "Max file size 0 too small, change to 1,024\n"},
      {"/max:1,000 x", "Max file size 1,000 too small, change to 1,024\n"},
  };
  for (const auto& c : aCases) {
    EntryResult r = RunEntry(c.pszLine);
    EXPECT_TRUE(g_fRunReached) << c.pszLine;
    EXPECT_EQ(r.strStderr, c.pszStderr);
    // A missing name needs no check of its own here: [] would give an empty string, which differs
    // from the expected number.
    EXPECT_EQ(ParseSettingsDump(g_strDump)["ullMaxFileSize"], "1024");
  }
}

// 3000000000 lies above 2147483647, the largest signed 32-bit value, so it is kept only where the
// 64-bit file API exists. Otherwise it is cut to that value with a message, and the run still goes
// on.
TEST(EntryMaxSize, LargeWithTheFileApi) {
  EntryResult r = RunEntry("/max:3000000000 x");
  ASSERT_TRUE(g_fRunReached);
  if (CFile::Has64BitApi()) {
    EXPECT_EQ(r.strStderr, "");
    EXPECT_EQ(ParseSettingsDump(g_strDump)["ullMaxFileSize"], "3000000000");
  } else {
    EXPECT_EQ(r.strStderr, "Max file size 3,000,000,000 too big, change to 2,147,483,647\n");
    EXPECT_EQ(ParseSettingsDump(g_strDump)["ullMaxFileSize"], "2147483647");
  }
}

TEST(EntryMaxSize, DefaultFollowsTheFileApi) {
  RunEntry("/r x");
  ASSERT_TRUE(g_fRunReached);
  // Without /max the limit is the largest signed value of the API's width: 2^63 - 1 with 64 bits,
  // 2^31 - 1 without.
  EXPECT_EQ(ParseSettingsDump(g_strDump)["ullMaxFileSize"],
            CFile::Has64BitApi() ? "9223372036854775807" : "2147483647");
}

// A CString from the run stage: its text on standard error, exit code 1000.
TEST(EntryRunError, CStringGives1000) {
  // FailingRunStage replaces the default, so the exception leaves the run stage and has to be
  // caught inside ProgramEntry. The text arrives already formatted, with a line break before and
  // after it.
  EntryResult r = RunEntry("x", FailingRunStage);
  EXPECT_EQ(r.lExit, 1000);
  EXPECT_EQ(r.strStderr, "\ndevice hw:9 not there\n");
  EXPECT_EQ(r.strStdout, "");
}

}  // namespace
