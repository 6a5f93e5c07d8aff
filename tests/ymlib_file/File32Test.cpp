// The 32-bit path and the truncation check, each in a process of its own
// (file_probe): the large-file calls are looked up once per process, and the
// truncation check ends the program with a trap report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Contact.h"
#include "TestDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the probe program in child processes and checks its exit code, its two output streams and
// the trap reports it leaves. Probe builds a shell command with a controlled environment, waits
// for it and gathers the results from files in the test directory into a ProbeRun, which the tests
// compare with expected text. It deletes the reports it found, so one test can run several modes
// in the same directory.
struct ProbeRun {
  int iExitCode = -1;
  std::string strOut;
  std::string strErr;
  std::vector<fs::path> reports;
};

class File32 : public TestDir {
 protected:
  void SetUp() override {
    TestDir::SetUp();
    fs::create_symlink(FILE_PROBE, dir_ / "probe");
  }

  // SONILO_NO_LARGEFILE is unset first, so a value inherited from the test run cannot decide the
  // mode; it is set to 1 again only for fHideLargeFiles.
  ProbeRun Probe(const std::string& strMode, bool fHideLargeFiles) {
    // A trap report goes into the state directory of the run.
    const std::string strEnv =
        "env -u SONILO_NO_LARGEFILE -u TMPDIR -u TMP -u TEMP XDG_STATE_HOME=" + Path("state") +
        (fHideLargeFiles ? " SONILO_NO_LARGEFILE=1 " : " ");
    const std::string strCommand = strEnv + Path("probe") + " " + strMode + " " + dir_.string() +
                                   " >" + Path("out") + " 2>" + Path("err");
    ProbeRun run;
    const int iStatus = std::system(strCommand.c_str());
    // Anything but a normal exit leaves iExitCode at -1, which matches no expected code.
    if (WIFEXITED(iStatus)) run.iExitCode = WEXITSTATUS(iStatus);
    std::ifstream in(Path("out"));
    std::stringstream ss;
    ss << in.rdbuf();
    run.strOut = ss.str();
    std::ifstream err(Path("err"));
    std::stringstream ssErr;
    ssErr << err.rdbuf();
    run.strErr = ssErr.str();
    std::error_code ec;
    // A run without a trap may leave no such directory; ec is then set and the loop ends at once
    // with no reports.
    for (fs::directory_iterator it(dir_ / "state" / "sonilo", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".EXC") run.reports.push_back(it->path());
    // The next run must count only its own reports. The paths stay in run.reports as text for the
    // message check, though the files are gone.
    for (const auto& p : run.reports) fs::remove(p);
    return run;
  }
};

std::string TruncationText(int iLine) {
  return "Exception in _qword, line " + std::to_string(iLine) +
         ", 64 bit to 32 bit truncation\nprogram terminated\n";
}

TEST_F(File32, RoundTripThroughThe32BitCalls) {
  const ProbeRun run = Probe("roundtrip32", true);
  EXPECT_EQ(run.strOut, "ok\n");
  EXPECT_EQ(run.iExitCode, 0);
}

TEST_F(File32, LargeFileCallsServeWhenNotHidden) {
  const ProbeRun run = Probe("roundtrip64", false);
  EXPECT_EQ(run.strOut, "ok\n");
  EXPECT_EQ(run.iExitCode, 0);
}

struct TruncationCase {
  const char* pszMode;
  int iLine;
};

TEST_F(File32, TruncationEndsTheProgramNamingTheLine) {
  const TruncationCase cases[] = {
      {"seek", 81}, {"setsize", 81}, {"open", 81}, {"ushort", 87}, {"short", 93},
  };
  for (const TruncationCase& c : cases) {
    SCOPED_TRACE(c.pszMode);
    const ProbeRun run = Probe(c.pszMode, true);
    EXPECT_EQ(run.strOut, "") << "standard output may carry data";
    // A probe that got past the check would end with 1, or with the converted number for ushort
    // and short, so 3 marks the end by trap.
    EXPECT_EQ(run.iExitCode, 3);
    // Has to stop the test on failure, because reports[0] is read next.
    ASSERT_EQ(run.reports.size(), 1u) << "one trap report";
    EXPECT_EQ(run.strErr, TruncationText(c.iLine) + "please send file " +
                              run.reports[0].string() + " to " YM_CONTACT_ADDRESS "\n")
        << "on standard error, nothing else";
  }
}

}  // namespace
