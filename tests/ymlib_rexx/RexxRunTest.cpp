// YmRexxRun with real procedures: return codes, results, errors, arguments,
// commands, and the command exit.
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <ostream>

#include "ProcDir.h"
#include "Rexx.h"
#include "RexxSaa.h"

namespace {

struct Outcome {
  const char* pszBody;
  LONG lExpected;
};

void PrintTo(const Outcome& c, std::ostream* pos) { *pos << c.pszBody; }

class RexxRunOutcome : public ::testing::TestWithParam<Outcome> {};

// The body becomes a procedure file of its own, run with an empty argument. What comes back is one
// number, whether the procedure returned a value, returned nothing or failed.
TEST_P(RexxRunOutcome, GivesTheNumber) {
  ProcDir dir;
  const std::string path = dir.Write("p.rexx", std::string(GetParam().pszBody) + "\n");
  EXPECT_EQ(YmRexxRun(path.c_str(), "", -1), GetParam().lExpected) << GetParam().pszBody;
}

// Whole numbers come back as signed 16-bit values, quoted or not: 70000 - 65536 = 4464 and 40000 -
// 65536 = -25536. Texts such as 'x1F' are no Rexx numbers and follow the prefix rules of
// YmRexxResultNumber, hence 31. The long results check the text's start: 1000 times y has no
// digits and gives 0, while 9 with 600 blanks gives 9.
INSTANTIATE_TEST_SUITE_P(
    ReturnCodesAndResults, RexxRunOutcome,
    ::testing::Values(Outcome{"return 7", 7}, Outcome{"exit 7", 7}, Outcome{"exit 3", 3},
                      Outcome{"return 0", 0}, Outcome{"return", 0}, Outcome{"exit", 0},
                      Outcome{"/* nothing */", 0}, Outcome{"return ''", 0},
                      Outcome{"return 'x1F'", 31}, Outcome{"return '0x1F'", 31},
                      Outcome{"return 'X10'", 16}, Outcome{"return '010'", 10},
                      Outcome{"return 'abc'", 0}, Outcome{"return 70000", 4464},
                      Outcome{"return '70000'", 4464}, Outcome{"return 40000", -25536},
                      Outcome{"return -5", -5}, Outcome{"return '12 apples'", 12},
                      // Longer than the bridge's 256-byte buffer: the interpreter's own.
                      Outcome{"return copies('y', 1000)", 0},
                      Outcome{"return '9' || copies(' ', 600)", 9},
                      // Rexx errors come back as RexxStart's negative codes.
                      Outcome{"say 'a' + 1", -41}, Outcome{"x = (1", -36},
                      Outcome{"signal NoSuchLabel", -16}));

// Both a full path and a bare name are tried, the latter with a null argument, so a missing file
// gives 3 whichever way it is named.
TEST(RexxRun, MissingFileGivesThree) {
  ProcDir dir;
  EXPECT_EQ(YmRexxRun((dir.Path() + "/missing.cmd").c_str(), "", -1), 3);
  EXPECT_EQ(YmRexxRun("no-such-procedure.rexx", nullptr, -1), 3);
}

TEST(RexxRun, NoFileNameGivesThree) {
  EXPECT_EQ(YmRexxRun(nullptr, "x", -1), 3);
  EXPECT_EQ(YmRexxRun("", "x", -1), 3);
}

// The current directory belongs to the whole process. The result is therefore kept in l and
// compared only after the old directory is back; otherwise later tests would start in a directory
// that is removed with dir.
TEST(RexxRun, NameWithoutDirectoryIsTheFileInTheCurrentDirectory) {
  ProcDir dir;
  dir.Write("here.rexx", "return 12\n");
  char szOld[4096];
  ASSERT_NE(getcwd(szOld, sizeof szOld), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  const LONG l = YmRexxRun("here.rexx", "", -1);
  ASSERT_EQ(chdir(szOld), 0);
  EXPECT_EQ(l, 12);
}

struct ArgCase {
  const char* pszArg;
  LONG cchArg;
  LONG lLength;  // length of the argument the procedure sees
};

void PrintTo(const ArgCase& c, std::ostream* pos) {
  *pos << (c.pszArg ? c.pszArg : "(null)") << " length " << c.cchArg;
}

class RexxRunArgument : public ::testing::TestWithParam<ArgCase> {};

// The procedure returns the length of what it received, so the return code itself shows how much
// of the argument arrived.
TEST_P(RexxRunArgument, ReachesTheProcedure) {
  ProcDir dir;
  const std::string path = dir.Write("a.rexx", "parse arg a\nreturn length(a)\n");
  EXPECT_EQ(YmRexxRun(path.c_str(), GetParam().pszArg, GetParam().cchArg), GetParam().lLength);
}

// A length of -1 means up to the terminating NUL, so "hello world" arrives with 11 characters; 5
// passes just "hello". Another negative length, here -7, gives an empty argument, and so does a
// null text with either length.
INSTANTIATE_TEST_SUITE_P(Lengths, RexxRunArgument,
                         ::testing::Values(ArgCase{"hello world", -1, 11}, ArgCase{"hello world", 5, 5},
                                           ArgCase{"hello world", 0, 0}, ArgCase{nullptr, -1, 0},
                                           ArgCase{nullptr, 4, 0}, ArgCase{"abc", -7, 0}));

TEST(RexxRun, ArgumentTextArrivesWhole) {
  ProcDir dir;
  const std::string path = dir.Write(
      "t.rexx", "parse arg a\nif a == '/run/user/1/sonilo/Sonilo42' then return 1\nreturn 2\n");
  EXPECT_EQ(YmRexxRun(path.c_str(), "/run/user/1/sonilo/Sonilo42", -1), 1);
  // The path has 27 characters, so the explicit length cuts off "xyz" and the comparison in the
  // procedure still holds. The next call passes a path one character short and must give 2, which
  // shows that the procedure really compares.
  EXPECT_EQ(YmRexxRun(path.c_str(), "/run/user/1/sonilo/Sonilo42xyz", 27), 1);
  EXPECT_EQ(YmRexxRun(path.c_str(), "/run/user/1/sonilo/Sonilo4", -1), 2);
}

// Regina runs the commands of only the first procedure of a thread (later
// ones fail with RC 30): procedures with commands run on threads of their
// own, as the program's Rexx thread does.
LONG RunOnNewThread(const std::string& path, const std::string& arg) {
  LONG l = 0;
  // The lambda writes l by reference. Joining before the return keeps l alive for the thread and
  // makes its value visible here.
  std::thread th([&] { l = YmRexxRun(path.c_str(), arg.c_str(), -1); });
  th.join();
  return l;
}

TEST(RexxRun, CommandsGoToTheSystemShell) {
  ProcDir dir;
  const std::string out = dir.Path() + "/out.txt";
  // The first command writes the file named by the argument. If it fails, the procedure returns
  // 100 + rc, which cannot be confused with the 3 that the second command leaves in rc. In the C++
  // literal, \\= stands for the Rexx operator \= (not equal).
  const std::string path = dir.Write(
      "c.rexx",
      "parse arg f\n'echo hello >' f\nif rc \\= 0 then return 100 + rc\n'exit 3'\nreturn rc\n");
  EXPECT_EQ(RunOnNewThread(path, out), 3);
  EXPECT_EQ(access(out.c_str(), F_OK), 0);
  // A second new thread must be able to run commands just as the first did.
  EXPECT_EQ(RunOnNewThread(path, out), 3);
}

// The procedure issues no commands, so it may run repeatedly on the same thread. The argument
// changes with each round, and a result left over from the round before would not match 2 * i.
TEST(RexxRun, RepeatedRunsOnOneThread) {
  ProcDir dir;
  const std::string path = dir.Write("r.rexx", "parse arg n\nreturn n * 2\n");
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(YmRexxRun(path.c_str(), std::to_string(i).c_str(), -1), 2 * i);
}

// The exit is called directly with a hand-made parameter block. It must set the return string's
// length to 0 but leave the buffer and its pointer alone, and answer RXEXIT_NOT_HANDLED so that
// the interpreter runs the command itself.
TEST(RexxCmdExit, ClearsTheReturnCodeLengthAndPassesTheCommandOn) {
  char achCommand[] = "echo hi";
  char achRetc[256] = "previous";
  rexx::RXCMDHST_PARM parm{};
  parm.rxcmd_command.strptr = achCommand;
  parm.rxcmd_command.strlength = 7;
  parm.rxcmd_retc.strptr = achRetc;
  // A length other than 0 is needed here, or the check that the exit clears it would prove
  // nothing.
  parm.rxcmd_retc.strlength = sizeof achRetc;
  EXPECT_EQ(YmRexxCmdExit(RXCMD, RXCMDHST, reinterpret_cast<unsigned char*>(&parm)),
            RXEXIT_NOT_HANDLED);
  EXPECT_EQ(parm.rxcmd_retc.strlength, 0u);
  EXPECT_EQ(parm.rxcmd_retc.strptr, achRetc);
  EXPECT_EQ(parm.rxcmd_command.strptr, achCommand);
  EXPECT_EQ(parm.rxcmd_command.strlength, 7u);
  EXPECT_STREQ(achRetc, "previous");
}

TEST(RexxCmdExit, NullBlockIsPassedOn) {
  EXPECT_EQ(YmRexxCmdExit(RXCMD, RXCMDHST, nullptr), RXEXIT_NOT_HANDLED);
}

}  // namespace
