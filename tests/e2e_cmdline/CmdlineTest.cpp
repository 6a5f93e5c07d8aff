// The built program on its command line: standard output, standard error and
// exit code for the edge cases of the entry, the options and the usage
// screen. Settings without an outside trace are read from the test build of
// the entry (sonilo_cmdline_dump), which prints them instead of running.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "SettingsDump.h"
#include "TestDir.h"
#include "UsageGolden.h"

namespace {

// A command line that passes validation goes on into the run stage. The
// tests give it an audio device that cannot be opened and no input file, so
// the run stops at its first step: a play run cannot open "x.wav", a
// recording (which opens its new file first) cannot open the device. Both
// end with exit code 1000, which the shell sees as 232.
const char szNoDevice[] = "SONILO_AUDIO_DEVICES=sonilo-no-such-device";
const char szNoTerminal[] = "SONILO_VIO_NOTTY=1";
const int iRunError = 1000 & 0xFF;
const char szPlayRun[] = "\nfile x.wav could not be opened, rc = 110\n";
const char szRecordRun[] =
    "\nMCI_MIXSETUP:\nError 70545: The audio device could not be opened: ALSA device "
    "\"sonilo-no-such-device\" (capture): cannot open: ";
const char szNoLargeFile[] = "SONILO_NO_LARGEFILE=1";

struct ProgramCase {
  const char* pszTitle;
  std::vector<std::string> vArgs;
  std::vector<std::string> vEnv;
  int iExit;
  std::string strStdout;
  std::string strStderr;
  bool fStderrPrefix = false;  // strStderr is only the beginning of standard error
};

class Sonilo : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Sonilo, OutputAndExitCode) {
  const ProgramCase& c = GetParam();
  ProgramRun run;
  run.strProgram = SONILO_BIN;
  run.vArgs = c.vArgs;
  run.vEnv = c.vEnv;
  run.vEnv.push_back(szNoDevice);
  run.vEnv.push_back(szNoTerminal);
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iSignal, 0) << c.pszTitle;
  EXPECT_EQ(r.iExit, c.iExit) << c.pszTitle;
  EXPECT_EQ(r.strStdout, c.strStdout) << c.pszTitle;
  if (c.fStderrPrefix)
    EXPECT_EQ(r.strStderr.substr(0, c.strStderr.size()), c.strStderr) << c.pszTitle;
  else
    EXPECT_EQ(r.strStderr, c.strStderr) << c.pszTitle;
}

std::string Usage(const char* pszMessage) { return ExpectedUsageRedirected(pszMessage); }

const ProgramCase aProgramCases[] = {
    {"/? alone: the screen twice", {"/?"}, {}, 0,
     Usage(nullptr) + Usage("no filename specified"), ""},
    {"-h alone", {"-h"}, {}, 0, Usage(nullptr) + Usage("no filename specified"), ""},
    {"--help", {"--help"}, {}, 0, Usage(nullptr), ""},
    {"--help with a file name: no run", {"--help", "x"}, {}, 0, Usage(nullptr), ""},
    {"--version", {"--version"}, {}, 0, "sonilo 0.17\n", ""},
    {"-V is the volume option", {"-V", "x"}, {}, 2, Usage("missing argument after \"-V\""), ""},
    {"--volume is unknown", {"--volume", "x"}, {}, 2,
     Usage("unknown parameter \"--volume\""), ""},
    {"/? with a file name: the screen, then the run", {"/?", "x"}, {}, iRunError, Usage(nullptr), szPlayRun},
    {"no arguments", {}, {}, 2, Usage("no filename specified"), ""},
    {"an empty argument", {""}, {}, 2, Usage("no filename specified"), ""},
    {"unknown option", {"/zz", "x"}, {}, 2, Usage("unknown parameter \"/zz\""), ""},
    {"unknown option with -", {"-X"}, {}, 2, Usage("unknown parameter \"-X\""), ""},
    {"value after an option without value", {"/r:1", "x"}, {}, 2,
     Usage("Unexpected value \"1\" after \"/r\""), ""},
    {"missing value", {"/f", "x"}, {}, 2, Usage("missing argument after \"/f\""), ""},
    {"repeated option", {"/f:1", "/f:2", "x"}, {}, 2,
     Usage("argument \"/f:2\" already defined"), ""},
    {"second file name of a recording", {"/r", "a", "b"}, {}, 2, Usage("unexpected argument \"b\""), ""},
    {"unknown single-word path", {"/nosuchfile.wav"}, {}, 2,
     Usage("unknown parameter \"/nosuchfile.wav\""), ""},
    {"a valid command line", {"x"}, {}, iRunError, "", szPlayRun},
    {"a path", {"/home/me/take.wav"}, {}, iRunError, "",
     "\nfile /home/me/take.wav could not be opened, rc = 3\n"},
    {"/f:44,100", {"/f:44,100", "x"}, {}, iRunError, "", szRecordRun, true},
    {"/cfn:D", {"/cfn:D", "x"}, {}, 2,
     Usage("Invalid date format for new names in parameter /cfn"), ""},
    {"/cfn:d", {"/cfn:d", "x"}, {}, iRunError, "", szRecordRun, true},
    {"/st:25:00:00", {"/st:25:00:00", "x"}, {}, 2, Usage("hh value > as 23 in 25:00:00"), ""},
    {"/ct:25:00:00", {"/ct:25:00:00", "x"}, {}, iRunError, "", szPlayRun},
    {"/st:1:90", {"/st:1:90", "x"}, {}, 2, Usage("ss value > as 59 in 1:90"), ""},
    {"end befor start", {"/st:23:00:00", "/et:01:00:00", "x"}, {}, 2, Usage("end befor start"), ""},
    {"/o /app x", {"/o", "/app", "x"}, {}, 2, "/cfn, /a and /o can not together used\n", ""},
    {"/cfn /o x", {"/cfn", "/o", "x"}, {}, 2, "/cfn, /a and /o can not together used\n", ""},
    {"/nyc x", {"/nyc", "x"}, {}, iRunError, "", szRecordRun, true},
    {"/QApi alone", {"/QApi"}, {}, 2, Usage("no filename specified"), ""},
    {"/QApi x", {"/QApi", "x"}, {}, 0, "64 bit file API is supportet\n", ""},
    {"/QApi x without large files", {"/QApi", "x"}, {szNoLargeFile}, 0,
     "64 bit file API not supportet\n", ""},
    {"/max:1024", {"/max:1024", "x"}, {}, iRunError, "",
     std::string("Max file size 1,024 too small, change to 1,024\n") + szRecordRun, true},
    {"/max:1025", {"/max:1025", "x"}, {}, iRunError, "", szRecordRun, true},
    {"/max:3000000000", {"/max:3000000000", "x"}, {}, iRunError, "", szRecordRun, true},
    {"/max:3000000000 without large files", {"/max:3000000000", "x"}, {szNoLargeFile}, iRunError, "",
     std::string("Max file size 3,000,000,000 too big, change to 2,147,483,647\n") + szRecordRun,
     true},
};

INSTANTIATE_TEST_SUITE_P(Table, Sonilo, ::testing::ValuesIn(aProgramCases));

// The program without its multimedia modules (a copy beside its platform
// library alone): it says so and fails with 232, also for a command line
// that the run would refuse later; "/debug" needs no modules.
class SoniloWithoutModules : public TestDir {};

TEST_F(SoniloWithoutModules, MultimediaDllsNotFoundIs232) {
  namespace fs = std::filesystem;
  fs::copy_file(SONILO_BIN, dir_ / "sonilo");
  fs::copy_file(SONILO_PLATFORM_LIB, dir_ / fs::path(SONILO_PLATFORM_LIB).filename());
  const struct {
    std::vector<std::string> vArgs;
    int iExit;
    std::string strStderr;
  } aCases[] = {
      {{"x"}, 232, "Multimedia-DLLs not found\n"},
      {{"/r", "take"}, 232, "Multimedia-DLLs not found\n"},
      {{"/debug", "x"}, iRunError, szPlayRun},
      {{"--version"}, 0, ""},
  };
  for (const auto& c : aCases) {
    ProgramRun run;
    run.strProgram = Path("sonilo");
    run.vArgs = c.vArgs;
    run.vEnv = {szNoTerminal};
    run.strDir = dir_.string();
    ProgramResult r = RunProgram(run);
    EXPECT_EQ(r.iExit, c.iExit) << c.vArgs[0];
    EXPECT_EQ(r.strStderr, c.strStderr) << c.vArgs[0];
  }
}

// Settings through the test build of the entry.
struct DumpCase {
  const char* pszTitle;
  std::vector<std::string> vArgs;
  std::vector<std::pair<std::string, std::string>> vExpected;
};

class SoniloSettings : public ::testing::TestWithParam<DumpCase> {};

TEST_P(SoniloSettings, ReachTheRunStage) {
  const DumpCase& c = GetParam();
  ProgramRun run;
  run.strProgram = DUMP_BIN;
  run.vArgs = c.vArgs;
  ProgramResult r = RunProgram(run);
  ASSERT_EQ(r.iExit, 5) << c.pszTitle << "\nstdout: " << r.strStdout << "\nstderr: " << r.strStderr;
  EXPECT_EQ(r.strStderr, "") << c.pszTitle;
  std::map<std::string, std::string> map = ParseSettingsDump(r.strStdout);
  for (const auto& pair : c.vExpected) {
    ASSERT_TRUE(map.count(pair.first)) << pair.first;
    EXPECT_EQ(map[pair.first], pair.second) << c.pszTitle << ": " << pair.first;
  }
}

const DumpCase aDumpCases[] = {
    {"/f:44,100", {"/f:44,100", "x"}, {{"rate", "44100"}, {"record", "1"}}},
    {"/f:abc", {"/f:abc", "x"}, {{"rate", "0"}}},
    {"/src:LINE", {"/src:LINE", "x"}, {{"source", "0x9"}}},
    {"/src:9", {"/src:9", "x"}, {{"source", "0x80000009"}}},
    {"/src:nothing", {"/src:nothing", "x"}, {{"source", "0xF"}}},
    {"/cfn", {"/cfn", "x.wav"}, {{"ulNewNameMode", "1"}, {"file", "x.wav"}, {"record", "1"}}},
    {"/cfn:d", {"/cfn:d", "x"}, {{"ulNewNameMode", "2"}}},
    {"/cfn:default", {"/cfn:default", "x"}, {{"ulNewNameMode", "2"}}},
    {"/i:65537", {"/i:65537", "x"}, {{"device", "1"}}},
    {"/max:3000000000", {"/max:3000000000", "x"}, {{"ullMaxFileSize", "3000000000"}}},
    {"/ct:25:00:00", {"/ct:25:00:00", "x"}, {{"duration", "90000.00"}}},
    {"/st:90", {"/st:90", "x"}, {{"start", "90.00"}}},
    {"/st:23:00", {"/st:23:00", "x"}, {{"start", "1380.00"}}},
    {"/nyc", {"/nyc", "x"}, {{"record", "1"}, {"fYellowBar", "0"}}},
    {"talk records talk.wav", {"/r", "talk"}, {{"file", "talk.wav"}}},
    {"test plays test.wav", {"test"}, {{"file", "test.wav"}, {"record", "0"}}},
    {"my.dir\\test", {"my.dir\\test"}, {{"file", "my.dir\\test"}}},
    {"a path", {"/home/me/take.wav"}, {{"file", "/home/me/take.wav"}, {"record", "0"}}},
    // a new recording: the name as typed
    {"a path with a colon", {"/r", "/sonilo-none/a:b"}, {{"file", "/sonilo-none/a:b.wav"}}},
    {"a name with blanks", {"My Song.wav"}, {{"file", "My Song.wav"}}},
    {"a path with blanks", {"/r", "/sonilo-none/my dir/take"},
     {{"file", "/sonilo-none/my dir/take.wav"}}},
    {"a Rexx procedure with blanks", {"/rexx:my proc.cmd", "x"}, {{"rexx", "my proc.cmd"}}},
    {"CON", {"/r", "con"}, {{"file", ""}, {"stdout", "1"}}},
    {"/debug", {"/debug", "x"}, {{"fDebug", "1"}, {"mixbuf", "400"}}},
    {"switches", {"/LowPri", "/p", "/en", "/bufcnt:8", "/end", "/osz", "/nocp", "x"},
     {{"fLowPriority", "1"}, {"fPauseOnStart", "1"}, {"fNewFileKey", "1"},
      {"ulPlayBufferCount", "8"}, {"fEndAfterTrail", "1"}, {"fOsz", "1"}, {"fNoCodePage", "1"}}},
    {"trap report switches", {"/ExcDump", "/ExcSignal", "x"}, {{"file", "x.wav"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, SoniloSettings, ::testing::ValuesIn(aDumpCases));

// Standard output on /dev/null (a character device) and standard error in a
// pipe: the screen goes to standard error, whole and without a prompt, since
// no terminal shows it; keys on standard input are not read.
struct PagingCase {
  const char* pszTitle;
  std::vector<std::string> vArgs;
  std::string strKeys;
  int iExit;
  std::string strStderr;
};

class SoniloPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(SoniloPaging, NoPromptWithoutATerminal) {
  const PagingCase& c = GetParam();
  ProgramRun run;
  run.strProgram = SONILO_BIN;
  run.vArgs = c.vArgs;
  run.strStdin = c.strKeys;
  run.fStdoutToNull = true;
  run.vEnv.push_back(szNoDevice);
  run.vEnv.push_back(szNoTerminal);
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iSignal, 0) << c.pszTitle;
  EXPECT_EQ(r.iExit, c.iExit) << c.pszTitle;
  EXPECT_EQ(r.strStderr, c.strStderr) << c.pszTitle;
}

const std::string strAskedTwice =
    ExpectedUsageRedirected(nullptr) + ExpectedUsageRedirected("no filename specified");

const PagingCase aPagingCases[] = {
    {"no keys", {"/?"}, "", 0, strAskedTwice},
    {"n is not read", {"/?"}, "n", 0, strAskedTwice},
    {"the whole screen, then the run", {"/?", "x"}, "n", iRunError,
     ExpectedUsageRedirected(nullptr) + szPlayRun},
    {"an option error", {"/zz"}, "n", 2, ExpectedUsageRedirected("unknown parameter \"/zz\"")},
};

INSTANTIATE_TEST_SUITE_P(Table, SoniloPaging, ::testing::ValuesIn(aPagingCases));

// Standard input on /dev/null as well: the program ends by itself.
TEST(SoniloPagingNull, StandardInputFromDevNull) {
  ProgramRun run;
  run.strProgram = SONILO_BIN;
  run.vArgs = {"/?"};
  run.fStdoutToNull = true;
  run.fStdinFromNull = true;
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iSignal, 0);
  EXPECT_EQ(r.iExit, 0);
  EXPECT_EQ(r.strStderr, strAskedTwice);
}

}  // namespace
