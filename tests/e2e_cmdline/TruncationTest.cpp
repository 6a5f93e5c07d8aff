// Option numbers of 2^32 or more end the program through the 64-to-32-bit
// truncation check: its text on standard error (standard output may carry
// the samples of "CON"), then the library's fatal
// exception ends the process (exit code 3 until the trap report ends it its
// own way) with a report in the user's state directory, never beside the
// program, whose path the last line names. Slow: the fatal path takes
// seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Contact.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

std::string Truncation(int iLine) {
  return "Exception in _qword, line " + std::to_string(iLine) +
         ", 64 bit to 32 bit truncation\nprogram terminated\n";
}

std::vector<fs::path> Reports(const fs::path& dir) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".EXC") v.push_back(it->path());
  return v;
}

struct TruncationCase {
  const char* pszTitle;
  std::vector<std::string> vArgs;
  std::vector<std::string> vEnv;
  int iLine;
};

class SoniloTruncation : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(SoniloTruncation, EndsTheProgram) {
  const TruncationCase& c = GetParam();
  const fs::path state = fs::temp_directory_path() /
                         ("sonilo-truncation-" + std::to_string(::getpid()));
  fs::remove_all(state);
  const fs::path programDir = fs::path(SONILO_BIN).parent_path();
  const size_t cBeside = Reports(programDir).size();
  ProgramRun run;
  run.strProgram = SONILO_BIN;
  run.vArgs = c.vArgs;
  run.vEnv = c.vEnv;
  run.vEnv.push_back("XDG_STATE_HOME=" + state.string());
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iSignal, 0) << c.pszTitle;
  EXPECT_EQ(r.iExit, 3) << c.pszTitle;
  EXPECT_EQ(r.strStdout, "") << c.pszTitle;
  const std::vector<fs::path> reports = Reports(state / "sonilo");
  EXPECT_EQ(Reports(programDir).size(), cBeside) << "a report beside the program";
  ASSERT_EQ(reports.size(), 1u) << c.pszTitle;
  EXPECT_EQ(r.strStderr, Truncation(c.iLine) + "please send file " + reports[0].string() +
                             " to " YM_CONTACT_ADDRESS "\n")
      << c.pszTitle;
  fs::remove_all(state);
}

const TruncationCase aCases[] = {
    {"/max:5000000000 with large files", {"/max:5000000000", "x"}, {}, 81},
    {"/max:5000000000 without large files", {"/max:5000000000", "x"}, {"SONILO_NO_LARGEFILE=1"}, 81},
    {"/f:4294967296", {"/f:4294967296", "x"}, {}, 81},
    {"/i:5000000000 (16-bit narrowing)", {"/i:5000000000", "x"}, {}, 93},
    {"/f:4294967296 recording to CON", {"/r", "/f:4294967296", "CON"}, {}, 81},
};

INSTANTIATE_TEST_SUITE_P(Table, SoniloTruncation, ::testing::ValuesIn(aCases));

}  // namespace
