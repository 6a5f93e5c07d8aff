// Option numbers of 2^32 or more end the program through the 64-to-32-bit
// truncation check: its text on standard error (standard output may carry
// the samples of "CON"), then the library's fatal
// exception ends the process (exit code 3 until the trap report ends it its
// own way). Slow: the fatal path takes seconds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Contact.h"
#include "RunProgram.h"

namespace {

std::string Truncation(int iLine) {
  return "Exception in _qword, line " + std::to_string(iLine) +
         ", 64 bit to 32 bit truncation\nprogram terminated\nplease send file *.exc to " +
         YM_CONTACT_ADDRESS + "\n";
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
  ProgramRun run;
  run.strProgram = SONILO_BIN;
  run.vArgs = c.vArgs;
  run.vEnv = c.vEnv;
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iSignal, 0) << c.pszTitle;
  EXPECT_EQ(r.iExit, 3) << c.pszTitle;
  EXPECT_EQ(r.strStdout, "") << c.pszTitle;
  EXPECT_EQ(r.strStderr, Truncation(c.iLine)) << c.pszTitle;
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
