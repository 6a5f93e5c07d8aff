// Runs the test program into faults and reads the reports it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Contact.h"
#include "ExcReport.h"

namespace fs = std::filesystem;

namespace {

// Starts the victim program through the shell, one run per scenario, and checks its exit status,
// its standard error and the report files it leaves. The fixture gives its tests a directory each;
// Start and Run build the command line and hand back an Outcome, and Read parses a report into the
// exc::Report that the expectations look into. Runs within one test share that directory, so a
// test with several runs has to clear or count the reports between them. The last tests cover
// excread and the parser's refusal of damaged bytes.
struct Outcome {
  int status = 0;
  std::vector<fs::path> reports;  // in the state directory the run was given
  std::string err;                // its standard error
};

// A file that cannot be opened reads as an empty string, because both iterators then compare equal
// at once.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TrapReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("sonilo-trap-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left; a stale report would upset
    // the counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Started by its full path from a directory of its own, which must stay
    // free of reports.
    fs::create_symlink(TRAP_VICTIM, dir_ / "victim");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lists one directory without descending, in no particular order. A directory that is missing or
  // cannot be read gives an empty list instead of an exception, which callers need because the
  // state directory may not exist yet.
  static std::vector<fs::path> Reports(const fs::path& dir) {
    std::vector<fs::path> v;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".EXC") v.push_back(it->path());
    return v;
  }

  fs::path StateHome() const { return dir_ / "state"; }
  fs::path StateDir() const { return StateHome() / "sonilo"; }

  // Runs the victim with XDG_STATE_HOME in the test's directory and no
  // temporary directories unless env (an "env" prefix of assignments) names
  // them.
  Outcome Start(const std::string& args, const std::string& env = "") {
    // The caller's assignments come after XDG_STATE_HOME, so one that sets the same variable again
    // wins.
    return Run("XDG_STATE_HOME=" + StateHome().string() + " " + env, args);
  }
  // Runs the victim under the environment prefix alone (TMPDIR, TMP and
  // TEMP unset, XDG_STATE_HOME too unless the prefix sets it).
  Outcome Run(const std::string& env, const std::string& args) {
    // Unsetting the inherited variables keeps the tester's own environment from deciding where the
    // report goes. The shell splits args at spaces, so "sigint /ExcSignal" reaches the victim as
    // two arguments.
    std::string cmd = "env -u XDG_STATE_HOME -u TMPDIR -u TMP -u TEMP " + env + " " +
                      (dir_ / "victim").string() + " " + args + " >/dev/null 2>" +
                      (dir_ / "err").string();
    Outcome r;
    r.status = std::system(cmd.c_str());
    // Looks in the state directory alone; tests that expect the report elsewhere must call Reports
    // on that directory themselves.
    r.reports = Reports(StateDir());
    r.err = ReadText(dir_ / "err");
    // Reports does not descend, so files in state/sonilo below dir_ do not trip this check.
    EXPECT_TRUE(Reports(dir_).empty()) << "a report beside the program";
    return r;
  }

  // A parse failure marks the test as failed but does not stop it, and the report returned may
  // then be partly filled. Callers should therefore assert the sizes of its vectors before
  // indexing them.
  static exc::Report Read(const fs::path& p) {
    exc::Report report;
    std::string error;
    EXPECT_TRUE(exc::ParseFile(p.string(), &report, &error)) << error;
    return report;
  }

  fs::path dir_;
};

// False for a process ended by a signal, since WEXITSTATUS has a meaning only when WIFEXITED
// holds.
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

struct FaultCase {
  const char* mode;
  uint32_t ulException;
};

TEST_F(TrapReport, FaultsLeaveOneCompleteReportAndEndWithCode3) {
  // Each mode is a first argument that the victim's Fault understands, paired with the exception
  // number expected in the report. For "raise" it is the number that Fault itself puts into the
  // record.
  const FaultCase cases[] = {
      {"null", 0xC0000005u},
      {"divide", 0xC000009Bu},
      {"stack", 0xC0000005u},
      {"raise", 0xC004FFFFu},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // The cases share one state directory; without this the second case would find two reports and
    // fail the count of one.
    for (const auto& p : Reports(StateDir())) fs::remove(p);
    Outcome run = Start(c.mode);
    EXPECT_TRUE(ExitedWith(run.status, 3)) << std::hex << run.status;
    ASSERT_EQ(run.reports.size(), 1u);

    struct stat st {};
    ASSERT_EQ(::stat(run.reports[0].c_str(), &st), 0);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // the last line names the report by its full path
    EXPECT_EQ(run.err, "please send file " + run.reports[0].string() + " to " YM_CONTACT_ADDRESS "\n");

    exc::Report r = Read(run.reports[0]);
    // Stops here if the parser gave up early, because indexes up to 4 follow. Index 2, the command
    // line, is left unchecked: its length changes with the path and the mode.
    ASSERT_GE(r.recordLengths.size(), 5u);
    EXPECT_EQ(r.recordLengths[0], 152u);
    EXPECT_EQ(r.recordLengths[1], 273u);
    EXPECT_EQ(r.recordLengths[3], 36u);
    EXPECT_EQ(r.recordLengths[4], 68u);
    EXPECT_EQ(r.registers.size(), 9u);
    EXPECT_EQ(r.ulException, c.ulException);
    EXPECT_EQ(r.ulPid != 0, true);
    EXPECT_EQ(r.ulTid, 1u);
    EXPECT_EQ(r.arguments, c.mode);
    EXPECT_NE(r.program.find("victim"), std::string::npos);

    // the faulting guard, then its callers innermost first
    EXPECT_EQ(r.guardName, "TrapVictim::Inner_name_of_fort");
    // At least two, not exactly two, so that registrations outside main's guard may follow in the
    // chain.
    ASSERT_GE(r.chain.size(), 2u);
    EXPECT_EQ(r.chain[0].name, "TrapVictim::Outer");
    EXPECT_TRUE(r.chain[0].fValues);
    EXPECT_EQ(r.chain[0].aulValue[0], 0x11111111u);
    EXPECT_EQ(r.chain[0].aulValue[3], 0x44444444u);
    EXPECT_EQ(r.chain[1].name, "main");
    // The stored length counts the NUL: four letters of "main" and one more.
    EXPECT_EQ(r.chain[1].cbName, 5u);
    EXPECT_FALSE(r.chain[1].fValues);
    EXPECT_TRUE(r.dumps.empty());
    EXPECT_EQ(r.registers[0].name, "EAX");
    EXPECT_EQ(r.registers[8].name, "EBP");
    // the stack pointer points into committed, readable memory
    EXPECT_EQ(r.registers[7].rc, 0u);
  }
}

// The guard in Fault has a name longer than the 31-byte field at offset 8 of the guard record. A
// parsed size of 30 and a zero at offset 38 together show that the text was cut and still ends in
// a NUL.
TEST_F(TrapReport, FortyCharacterNameIsCutToThirty) {
  Outcome run = Start("null");
  ASSERT_EQ(run.reports.size(), 1u);
  exc::Report r = Read(run.reports[0]);
  EXPECT_EQ(r.guardName.size(), 30u);
  // the record's name field: 30 characters and the NUL
  EXPECT_EQ(r.guardRecord[8 + 30], 0);
}

TEST_F(TrapReport, ThrownTextLeavesNoReport) {
  Outcome run = Start("throw");
  // The victim's main returns 1000, but an exit status keeps the low 8 bits: 1000 - 3 * 256 = 232.
  EXPECT_TRUE(ExitedWith(run.status, 1000 & 0xFF));
  EXPECT_TRUE(run.reports.empty());
}

TEST_F(TrapReport, InterruptIsReportedOnlyWithExcSignal) {
  Outcome quiet = Start("sigint");
  EXPECT_TRUE(quiet.reports.empty());
  // Accepts both a death by signal and a nonzero exit code, because the shell between the test and
  // the victim may pass on either.
  EXPECT_FALSE(ExitedWith(quiet.status, 0));

  Outcome loud = Start("sigint /ExcSignal");
  // The quiet run left nothing in the shared state directory, so this single report belongs to the
  // second run.
  ASSERT_EQ(loud.reports.size(), 1u);
  EXPECT_TRUE(ExitedWith(loud.status, 3));
  exc::Report r = Read(loud.reports[0]);
  EXPECT_EQ(r.ulException, 0xC0010003u);
}

TEST_F(TrapReport, ExcDumpAddsBoundedDistinctDumps) {
  Outcome run = Start("null /ExcDump");
  ASSERT_EQ(run.reports.size(), 1u);
  exc::Report r = Read(run.reports[0]);
  ASSERT_FALSE(r.dumps.empty());
  // At most 20 dumps of at most 64 KiB each bound the size of a report.
  EXPECT_LE(r.dumps.size(), 20u);
  for (size_t i = 0; i < r.dumps.size(); ++i) {
    EXPECT_LE(r.dumps[i].data.size(), 65536u);
    // The length word counts its own 12-byte header of three words, so 16 bytes of data give 28.
    EXPECT_EQ(r.dumps[i].ulLength, r.dumps[i].data.size() + 12);
    EXPECT_NE(r.dumps[i].ulAddress, 0u);
    // Compares each dump with those before it, which covers every pair once.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(r.dumps[i].ulAddress, r.dumps[j].ulAddress);
  }
}

// Names the program would use in the next few seconds, taken in advance:
// the plain names, and those with the suffixes 1 to cSuffixes.
void OccupyNames(const fs::path& dir, int seconds, int cSuffixes = 0) {
  std::time_t now = std::time(nullptr);
  for (int i = 0; i <= seconds; ++i) {
    std::time_t t = now + i;
    std::tm tm{};
    localtime_r(&t, &tm);
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02d%02d%02d%02d", tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::ofstream(dir / (std::string(sz) + ".EXC")) << "taken";
    for (int n = 1; n <= cSuffixes; ++n)
      std::ofstream(dir / (std::string(sz) + "-" + std::to_string(n) + ".EXC")) << "taken";
  }
}

// The reports that are not taken names.
std::vector<fs::path> NewReports(const std::vector<fs::path>& reports) {
  std::vector<fs::path> v;
  for (const fs::path& p : reports)
    if (ReadText(p) != "taken") v.push_back(p);
  return v;
}

// Whether the file name is "DDHHMMSS-n.EXC" with the suffix number n.
bool HasSuffix(const fs::path& p, int n) {
  const std::string s = p.filename().string();
  const std::string strTail = "-" + std::to_string(n) + ".EXC";
  if (s.size() != 8 + strTail.size() || s.compare(8, std::string::npos, strTail) != 0)
    return false;
  return s.find_first_not_of("0123456789") == 8;
}

// A name that is taken (by a report of the same second, or of the same time
// of day a month ago) gets the next free suffix in the same directory; no
// file is overwritten.
TEST_F(TrapReport, TakenNameGetsTheNextSuffix) {
  fs::create_directories(StateDir());
  OccupyNames(StateDir(), 4, 2);
  const size_t taken = Reports(StateDir()).size();
  Outcome run = Start("null", "TMPDIR=" + dir_.string());
  EXPECT_TRUE(ExitedWith(run.status, 3)) << std::hex << run.status;
  ASSERT_EQ(run.reports.size(), taken + 1) << run.err;
  const std::vector<fs::path> fresh = NewReports(run.reports);
  ASSERT_EQ(fresh.size(), 1u);  // nothing overwritten
  EXPECT_TRUE(HasSuffix(fresh[0], 3)) << fresh[0];
  EXPECT_EQ(Read(fresh[0]).ulException, 0xC0000005u);
  EXPECT_EQ(run.err, "please send file " + fresh[0].string() + " to " YM_CONTACT_ADDRESS "\n");
}

// Faults of two programs in the same second both leave their report. The
// plain names are taken, so both need a suffix; when they fault in the same
// second they race for the same one.
TEST_F(TrapReport, TwoReportsInTheSameSecondAreBothWritten) {
  fs::create_directories(StateDir());
  const std::string strVictim = (dir_ / "victim").string();
  for (int iRound = 0; iRound < 3; ++iRound) {
    SCOPED_TRACE(iRound);
    for (const auto& p : Reports(StateDir())) fs::remove(p);
    OccupyNames(StateDir(), 4);
    const size_t taken = Reports(StateDir()).size();
    const std::string strOne = "env -u TMPDIR -u TMP -u TEMP XDG_STATE_HOME=" +
                               StateHome().string() + " " + strVictim + " null 2>/dev/null";
    const std::string cmd = "sh -c '" + strOne + " & p=$!; " + strOne +
                            " & q=$!; wait $p; s=$?; wait $q; t=$?; test $s = 3 && test $t = 3'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<fs::path> fresh = NewReports(Reports(StateDir()));
    EXPECT_EQ(Reports(StateDir()).size(), taken + 2);
    ASSERT_EQ(fresh.size(), 2u);
    for (const fs::path& p : fresh) {
      EXPECT_TRUE(HasSuffix(p, 1) || HasSuffix(p, 2)) << p;
      EXPECT_EQ(Read(p).ulException, 0xC0000005u);
    }
  }
}

// A state directory that takes no report passes it on to TMPDIR, then TMP,
// then TEMP.
TEST_F(TrapReport, UnusableStateDirectoryFallsBackToTmpdirThenTmpThenTemp) {
  const fs::path plainFile = dir_ / "plainfile";  // nothing can be made under it
  std::ofstream(plainFile) << "x";
  const struct {
    const char* pszVariable;
    const char* pszEnv;  // the variables of the run, %s: the directory
  } cases[] = {
      {"TMPDIR", "TMPDIR=%s TMP=/nonexistent"},
      {"TMP", "TMP=%s TEMP=/nonexistent"},
      {"TEMP", "TEMP=%s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszVariable);
    const fs::path tmp = dir_ / c.pszVariable;
    fs::create_directories(tmp);
    char szEnv[512];
    std::snprintf(szEnv, sizeof szEnv, c.pszEnv, tmp.c_str());
    Outcome run = Run("XDG_STATE_HOME=" + plainFile.string() + " " + szEnv, "null");
    EXPECT_TRUE(ExitedWith(run.status, 3)) << std::hex << run.status;
    ASSERT_EQ(Reports(tmp).size(), 1u) << run.err;
    EXPECT_EQ(Read(Reports(tmp)[0]).ulException, 0xC0000005u);
    EXPECT_EQ(run.err, "please send file " + Reports(tmp)[0].string() + " to " YM_CONTACT_ADDRESS "\n");
  }
}

// Where the report goes: the user's state directory (made 0700), else a
// temporary directory; never a directory the user does not own, never
// through a symbolic link, never beside the program.
TEST_F(TrapReport, ReportGoesToADirectoryOfTheUsersOwn) {
  const fs::path home = dir_ / "home";
  const fs::path homeState = home / ".local" / "state" / "sonilo";
  const fs::path tmp = dir_ / "tmp";
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(tmp);
  fs::create_directories(elsewhere);
  const fs::path linked = dir_ / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(elsewhere, linked / "sonilo");
  const fs::path foreign = dir_ / "foreign";
  fs::create_directories(foreign);
  const bool fForeign = ::chown(foreign.c_str(), 65534, 65534) == 0 && ::geteuid() != 65534;
  // A HOME under which nothing can be made, even by root: a plain file.
  const fs::path noHome = dir_ / "plainfile";
  std::ofstream(noHome) << "x";
  const std::string strNoHome = "HOME=" + noHome.string();
  const fs::path missingHome = dir_ / "gone";

  const struct {
    const char* pszTitle;
    std::string strEnv;
    fs::path where;  // empty: no report at all
    bool fNeedsForeign;
  } cases[] = {
      {"default under HOME", "HOME=" + home.string(), homeState, false},
      {"relative XDG_STATE_HOME is ignored", "XDG_STATE_HOME=state HOME=" + home.string(),
       homeState, false},
      {"state directory given", "XDG_STATE_HOME=" + StateHome().string(), StateDir(), false},
      {"a symbolic link is not followed",
       "XDG_STATE_HOME=" + linked.string() + " TMP=" + tmp.string(), tmp, false},
      {"a directory of another user is passed over",
       strNoHome + " TMPDIR=" + foreign.string() + " TMP=" + tmp.string(), tmp, true},
      {"relative TMP is ignored", strNoHome + " TMP=tmp", fs::path(), false},
      {"nowhere to write", strNoHome, fs::path(), false},
      {"a HOME that does not exist gets nothing made", "HOME=" + missingHome.string() + " TMP=" + tmp.string(),
       tmp, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszTitle);
    if (c.fNeedsForeign && !fForeign) continue;  // needs root to give a directory away
    fs::remove_all(home);
    fs::create_directories(home);  // the user's home, without a state directory
    for (const fs::path& d : {tmp, elsewhere, foreign, StateDir()})
      for (const auto& p : Reports(d)) fs::remove(p);
    Outcome run = Run(c.strEnv, "null");
    EXPECT_TRUE(ExitedWith(run.status, 3)) << std::hex << run.status;
    EXPECT_TRUE(Reports(elsewhere).empty());
    EXPECT_TRUE(Reports(foreign).empty());
    EXPECT_FALSE(fs::exists(missingHome));
    if (c.where.empty()) {
      EXPECT_EQ(run.err, "no trap report could be written\n");
      EXPECT_TRUE(Reports(tmp).empty());
      continue;
    }
    const std::vector<fs::path> reports = Reports(c.where);
    ASSERT_EQ(reports.size(), 1u) << run.err;
    EXPECT_EQ(run.err, "please send file " + reports[0].string() + " to " YM_CONTACT_ADDRESS "\n");
    struct stat st {};
    ASSERT_EQ(::stat(c.where.c_str(), &st), 0);
    if (c.where == homeState) {
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// excread without a file reads the newest report of the report directories.
TEST_F(TrapReport, ExcreadWithoutAFileReadsTheNewestReport) {
  Outcome run = Start("null");
  ASSERT_EQ(run.reports.size(), 1u) << run.err;
  const fs::path tmp = dir_ / "tmp";
  fs::create_directories(tmp);
  const fs::path older = tmp / "older.EXC";
  fs::copy_file(run.reports[0], older);
  // The copy gets a modification time one hour behind the original's, since excread ranks reports
  // by that time and not by name.
  fs::last_write_time(older, fs::last_write_time(run.reports[0]) - std::chrono::hours(1));

  const std::string strEnv = "env -u TMPDIR -u TEMP XDG_STATE_HOME=" + StateHome().string() +
                             " TMP=" + tmp.string() + " ";
  // Returns standard output followed by standard error, so one string serves for checking both the
  // report text and the messages.
  auto Excread = [&](const std::string& strArgs, int* piStatus) {
    const std::string cmd = strEnv + EXCREAD + " " + strArgs + " >" + (dir_ / "out").string() +
                            " 2>" + (dir_ / "err").string();
    *piStatus = std::system(cmd.c_str());
    return ReadText(dir_ / "out") + ReadText(dir_ / "err");
  };
  int iStatus = 0;
  std::string strOut = Excread("", &iStatus);
  EXPECT_TRUE(ExitedWith(iStatus, 0)) << strOut;
  // rfind with position 0 can match only at the start, which makes this a prefix test. The report
  // line naming the chosen file must come directly before the date line.
  EXPECT_EQ(strOut.rfind("report      " + run.reports[0].string() + "\ndate ", 0), 0u) << strOut;

  const fs::path newer = tmp / "newer.EXC";
  fs::copy_file(run.reports[0], newer);
  fs::last_write_time(newer, fs::last_write_time(run.reports[0]) + std::chrono::hours(1));
  strOut = Excread("", &iStatus);
  EXPECT_TRUE(ExitedWith(iStatus, 0)) << strOut;
  EXPECT_EQ(strOut.rfind("report      " + newer.string() + "\n", 0), 0u) << strOut;

  // a file named is read as it is; no report anywhere is an error
  strOut = Excread(older.string(), &iStatus);
  EXPECT_TRUE(ExitedWith(iStatus, 0));
  EXPECT_EQ(strOut.rfind("date ", 0), 0u) << strOut;
  // Leaves both searched directories without a report, the state that the next call has to turn
  // into exit code 1.
  for (const fs::path& p : {run.reports[0], older, newer}) fs::remove(p);
  strOut = Excread("", &iStatus);
  EXPECT_TRUE(ExitedWith(iStatus, 1));
  // The directories appear in search order, the state directory before TMP.
  EXPECT_EQ(strOut, "excread: no trap report in " + StateDir().string() + ", " + tmp.string() + "\n");
  Excread("a b", &iStatus);
  EXPECT_TRUE(ExitedWith(iStatus, 2));
}

// Another user's reports in a shared directory (/tmp-like: sticky, open to
// all) are never read, nor are reports in a directory that is not the
// user's own; a file larger than any report is refused without reading it.
TEST_F(TrapReport, ExcreadReadsOnlyTheUsersOwnReports) {
  Outcome run = Start("null");
  ASSERT_EQ(run.reports.size(), 1u) << run.err;
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path planted = shared / "01000000.EXC";
  fs::copy_file(run.reports[0], planted);
  fs::last_write_time(planted, fs::last_write_time(run.reports[0]) + std::chrono::hours(1));
  const uid_t uidOther = 65534;
  if (::geteuid() == uidOther || ::chown(planted.c_str(), uidOther, uidOther) != 0)
    GTEST_SKIP() << "giving a file to another user (uid 65534) needs root";
  const fs::path foreign = dir_ / "foreign";
  fs::create_directories(foreign);
  const fs::path inForeign = foreign / "02000000.EXC";
  fs::copy_file(run.reports[0], inForeign);
  fs::last_write_time(inForeign, fs::last_write_time(run.reports[0]) + std::chrono::hours(2));
  ASSERT_EQ(::chown(foreign.c_str(), uidOther, uidOther), 0);

  auto Excread = [&](const std::string& strEnv, const std::string& strArgs, int* piStatus,
                     std::string* pstrErr) {
    const std::string cmd = "env -u TMPDIR -u TMP -u TEMP XDG_STATE_HOME=" + StateHome().string() +
                            " " + strEnv + " " + EXCREAD + " " + strArgs + " >" +
                            (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    *piStatus = std::system(cmd.c_str());
    *pstrErr = ReadText(dir_ / "err");
    return ReadText(dir_ / "out");
  };
  int iStatus = 0;
  std::string strErr;
  std::string strOut =
      Excread("TMPDIR=" + foreign.string() + " TMP=" + shared.string(), "", &iStatus, &strErr);
  EXPECT_TRUE(ExitedWith(iStatus, 0)) << strOut << strErr;
  EXPECT_EQ(strOut.rfind("report      " + run.reports[0].string() + "\ndate ", 0), 0u) << strOut;
  EXPECT_EQ(strErr, "excread: reports of other users passed over in " + shared.string() + "\n");

  // the other user's report named on the command line
  strOut = Excread("", planted.string(), &iStatus, &strErr);
  EXPECT_TRUE(ExitedWith(iStatus, 1));
  EXPECT_EQ(strOut, "");
  EXPECT_NE(strErr.find(planted.string() + ": not your own file"), std::string::npos) << strErr;

  // only the other user's report in the shared directory: none is read
  fs::remove(run.reports[0]);
  strOut = Excread("TMP=" + shared.string(), "", &iStatus, &strErr);
  EXPECT_TRUE(ExitedWith(iStatus, 1));
  EXPECT_EQ(strOut, "");
  EXPECT_NE(strErr.find("no trap report in " + StateDir().string() + ", " + shared.string()),
            std::string::npos) << strErr;

  // 8 GiB (sparse) of the user's own: refused at once, as newest and by name
  const fs::path huge = StateDir() / "03000000.EXC";
  std::ofstream(huge) << "x";
  fs::resize_file(huge, 8ull << 30);
  for (const std::string& strArgs : {std::string(), huge.string()}) {
    strOut = Excread("", strArgs, &iStatus, &strErr);
    EXPECT_TRUE(ExitedWith(iStatus, 1)) << strArgs;
    EXPECT_NE(strErr.find(huge.string() + ": holds 8589934592 bytes, more than any trap report"),
              std::string::npos) << strErr;
  }
  fs::remove(huge);
}

// Three kinds of damage: no bytes at all, a header that promises 152 bytes and has one, and a
// wrong length word.
TEST(TrapReader, RejectsDamagedReports) {
  exc::Report r;
  std::string error;
  EXPECT_FALSE(exc::Parse({}, &r, &error));
  EXPECT_FALSE(exc::Parse({152, 0, 0, 0, 9}, &r, &error));
  EXPECT_FALSE(error.empty());
  // 156 bytes would hold the length word and a full header, so it is the length 151 alone that
  // must cause the refusal.
  std::vector<uint8_t> wrong(156, 0);
  wrong[0] = 151;
  EXPECT_FALSE(exc::Parse(wrong, &r, &error));
}

}  // namespace
