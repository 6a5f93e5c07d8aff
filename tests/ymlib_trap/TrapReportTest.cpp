// Runs the test program into faults and reads the reports it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ExcReport.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = 0;
  std::vector<fs::path> reports;  // in the program's directory
};

class TrapReport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sonilo-trap-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The report goes beside the program as argv[0] names it.
    fs::create_symlink(TRAP_VICTIM, dir_ / "victim");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::vector<fs::path> Reports(const fs::path& dir) {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".EXC") v.push_back(e.path());
    return v;
  }

  Outcome Start(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " " + (dir_ / "victim").string() + " " + args + " >/dev/null 2>&1";
    Outcome r;
    r.status = std::system(cmd.c_str());
    r.reports = Reports(dir_);
    return r;
  }

  static exc::Report Read(const fs::path& p) {
    exc::Report report;
    std::string error;
    EXPECT_TRUE(exc::ParseFile(p.string(), &report, &error)) << error;
    return report;
  }

  fs::path dir_;
};

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

struct FaultCase {
  const char* mode;
  uint32_t ulException;
};

TEST_F(TrapReport, FaultsLeaveOneCompleteReportAndEndWithCode3) {
  const FaultCase cases[] = {
      {"null", 0xC0000005u},
      {"divide", 0xC000009Bu},
      {"stack", 0xC0000005u},
      {"raise", 0xC004FFFFu},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.mode);
    for (const auto& p : Reports(dir_)) fs::remove(p);
    Outcome run = Start(c.mode);
    EXPECT_TRUE(ExitedWith(run.status, 3)) << std::hex << run.status;
    ASSERT_EQ(run.reports.size(), 1u);

    struct stat st {};
    ASSERT_EQ(::stat(run.reports[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    exc::Report r = Read(run.reports[0]);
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
    ASSERT_GE(r.chain.size(), 2u);
    EXPECT_EQ(r.chain[0].name, "TrapVictim::Outer");
    EXPECT_TRUE(r.chain[0].fValues);
    EXPECT_EQ(r.chain[0].aulValue[0], 0x11111111u);
    EXPECT_EQ(r.chain[0].aulValue[3], 0x44444444u);
    EXPECT_EQ(r.chain[1].name, "main");
    EXPECT_EQ(r.chain[1].cbName, 5u);
    EXPECT_FALSE(r.chain[1].fValues);
    EXPECT_TRUE(r.dumps.empty());
    EXPECT_EQ(r.registers[0].name, "EAX");
    EXPECT_EQ(r.registers[8].name, "EBP");
    // the stack pointer points into committed, readable memory
    EXPECT_EQ(r.registers[7].rc, 0u);
  }
}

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
  EXPECT_TRUE(ExitedWith(run.status, 1000 & 0xFF));
  EXPECT_TRUE(run.reports.empty());
}

TEST_F(TrapReport, InterruptIsReportedOnlyWithExcSignal) {
  Outcome quiet = Start("sigint");
  EXPECT_TRUE(quiet.reports.empty());
  EXPECT_FALSE(ExitedWith(quiet.status, 0));

  Outcome loud = Start("sigint /ExcSignal");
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
  EXPECT_LE(r.dumps.size(), 20u);
  for (size_t i = 0; i < r.dumps.size(); ++i) {
    EXPECT_LE(r.dumps[i].data.size(), 65536u);
    EXPECT_EQ(r.dumps[i].ulLength, r.dumps[i].data.size() + 12);
    EXPECT_NE(r.dumps[i].ulAddress, 0u);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(r.dumps[i].ulAddress, r.dumps[j].ulAddress);
  }
}

// Names the program would use in the next few seconds, taken in advance.
void OccupyNames(const fs::path& dir, int seconds) {
  std::time_t now = std::time(nullptr);
  for (int i = 0; i <= seconds; ++i) {
    std::time_t t = now + i;
    std::tm tm{};
    localtime_r(&t, &tm);
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02d%02d%02d%02d.EXC", tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::ofstream(dir / sz) << "taken";
  }
}

TEST_F(TrapReport, TakenNameFallsBackToTmpThenTemp) {
  fs::path tmp = dir_ / "tmp";
  fs::create_directories(tmp);
  OccupyNames(dir_, 4);
  size_t taken = Reports(dir_).size();

  Outcome run = Start("null", "TMP=" + tmp.string());
  EXPECT_EQ(Reports(dir_).size(), taken);  // nothing overwritten
  ASSERT_EQ(Reports(tmp).size(), 1u);
  EXPECT_EQ(Read(Reports(tmp)[0]).ulException, 0xC0000005u);

  fs::path temp = dir_ / "temp";
  fs::create_directories(temp);
  OccupyNames(dir_, 4);
  Outcome run2 = Start("null", "env -u TMP TEMP=" + temp.string());
  EXPECT_EQ(Reports(temp).size(), 1u);
}

TEST(TrapReader, RejectsDamagedReports) {
  exc::Report r;
  std::string error;
  EXPECT_FALSE(exc::Parse({}, &r, &error));
  EXPECT_FALSE(exc::Parse({152, 0, 0, 0, 9}, &r, &error));
  EXPECT_FALSE(error.empty());
  std::vector<uint8_t> wrong(156, 0);
  wrong[0] = 151;
  EXPECT_FALSE(exc::Parse(wrong, &r, &error));
}

}  // namespace
