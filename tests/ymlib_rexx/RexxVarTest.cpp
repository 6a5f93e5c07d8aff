// Variables set from a function of the running procedure, and the report of
// a function registration's return code.
#include <string>

#include <gtest/gtest.h>

#include <ostream>

#include "ProcDir.h"
#include "Rexx.h"
#include "RexxSaa.h"

namespace {

// Rexx function SetVar(name, value [, length]) -> YmRexxSetVar's result.
rexx::APIRET SetVarFunction(rexx::PCSZ, rexx::ULONG argc, rexx::PRXSTRING argv, rexx::PCSZ,
                            rexx::PRXSTRING pResult) {
  if (argc < 2) return 40;  // incorrect call
  const std::string strName(argv[0].strptr, argv[0].strlength);
  const std::string strValue(argv[1].strptr, argv[1].strlength);
  // Without a third argument the length is -1, which makes YmRexxSetVar take the value up to its
  // NUL.
  const LONG cch = argc > 2 ? std::stoi(std::string(argv[2].strptr, argv[2].strlength)) : -1;
  const std::string strRc = std::to_string(YmRexxSetVar(strName.c_str(), strValue.c_str(), cch));
  // The digits go into the buffer that pResult already points to. copy adds no NUL, so strlength
  // must be set to tell the interpreter where the result ends.
  strRc.copy(pResult->strptr, strRc.size());
  pResult->strlength = strRc.size();
  return 0;
}

// Rexx function SetVarNumber(name, number) -> YmRexxSetVarNumber's result.
rexx::APIRET SetVarNumberFunction(rexx::PCSZ, rexx::ULONG argc, rexx::PRXSTRING argv, rexx::PCSZ,
                                  rexx::PRXSTRING pResult) {
  if (argc < 2) return 40;
  const std::string strName(argv[0].strptr, argv[0].strlength);
  // stoul is used because the tests pass 4000000000, which is above the signed 32-bit limit of
  // 2147483647.
  const ULONG ul = static_cast<ULONG>(std::stoul(std::string(argv[1].strptr, argv[1].strlength)));
  const std::string strRc = std::to_string(YmRexxSetVarNumber(strName.c_str(), ul));
  strRc.copy(pResult->strptr, strRc.size());
  pResult->strlength = strRc.size();
  return 0;
}

// Variables can be set only while a procedure runs, so the tests call the bridge from inside one,
// through the two registered functions. Each check in a procedure returns its own number, which
// then names the failed check in the test output.
class RexxVar : public ::testing::Test {
 protected:
  // Registration must come before Run, since the procedures call the functions by these names. The
  // return codes are ignored, so a name still registered from an earlier test does not stop the
  // next one.
  void SetUp() override {
    rexx::RexxRegisterFunctionExe("SetVar", &SetVarFunction);
    rexx::RexxRegisterFunctionExe("SetVarNumber", &SetVarNumberFunction);
  }
  // Runs a procedure whose lines check variables and return 0 when all hold.
  LONG Run(const std::string& body) {
    // The path returned by Write is a temporary that lives until the end of the whole expression,
    // so its c_str() stays valid throughout the run.
    return YmRexxRun(dir.Write("v.rexx", body).c_str(), "", -1);
  }
  ProcDir dir;
};

// The result tells a new variable (1) from one that already had a value (0). The strict operator
// \== compares character by character, without ignoring blanks at the ends.
TEST_F(RexxVar, SetsNewAndExistingVariables) {
  EXPECT_EQ(Run("rc1 = SetVar('greeting', 'hello')\n"
                "if greeting \\== 'hello' then return 1\n"
                "if rc1 \\= 1 then return 2\n"  // a new variable
                "rc2 = SetVar('greeting', 'again')\n"
                "if greeting \\== 'again' then return 3\n"
                "if rc2 \\= 0 then return 4\n"
                "return 0\n"),
            0);
}

// The tail is replaced by its variable's value, as in a Rexx assignment: with i = 3, the name
// 'x.i' sets x.3.
TEST_F(RexxVar, CompoundNameIsSubstituted) {
  EXPECT_EQ(Run("i = 3\ncall SetVar 'x.i', 'three'\n"
                "if x.3 \\== 'three' then return 1\n"
                "if symbol('x.i') \\== 'VAR' then return 2\n"
                "return 0\n"),
            0);
}

// Length 3 keeps "abc" of "abcdef", 0 sets an empty value rather than dropping the variable, and
// -1 takes the whole text.
TEST_F(RexxVar, ValueLengthIsHonoured) {
  EXPECT_EQ(Run("call SetVar 'v', 'abcdef', 3\nif v \\== 'abc' then return 1\n"
                "call SetVar 'w', 'abcdef', 0\nif w \\== '' then return 2\n"
                "call SetVar 'u', 'abcdef', -1\nif u \\== 'abcdef' then return 3\n"
                "return 0\n"),
            0);
}

// 4000000000 would turn negative if it were formatted as a signed 32-bit number. The strict
// comparison works on the characters, so Rexx's default precision of nine digits does not affect
// it.
TEST_F(RexxVar, NumberInDecimal) {
  EXPECT_EQ(Run("call SetVarNumber 'n', 4000000000\nif n \\== '4000000000' then return 1\n"
                "call SetVarNumber 'z', 0\nif z \\== '0' then return 2\n"
                "return 0\n"),
            0);
}

TEST_F(RexxVar, BadNameIsRefused) {
  EXPECT_EQ(Run("rc = SetVar('a b', 'x')\nif rc \\= 8 then return rc\nreturn 0\n"), 0);
}

// Without a running procedure there is no variable pool, which gives RXSHV_NOAVL. The null name
// gives RXSHV_BADN instead, so the name is checked before the pool is tried.
TEST(RexxVarOutside, NoProcedureRunning) {
  EXPECT_EQ(YmRexxSetVar("x", "1", -1), static_cast<ULONG>(RXSHV_NOAVL));
  EXPECT_EQ(YmRexxSetVarNumber("x", 1), static_cast<ULONG>(RXSHV_NOAVL));
  EXPECT_EQ(YmRexxSetVar(nullptr, "1", -1), static_cast<ULONG>(RXSHV_BADN));
}

struct FuncRcCase {
  ULONG ulRc;
  const char* pszText;
  const char* pszOutput;
};

void PrintTo(const FuncRcCase& c, std::ostream* pos) {
  *pos << "rc " << c.ulRc << " " << (c.pszText ? c.pszText : "(no text)");
}

class RexxFuncRc : public ::testing::TestWithParam<FuncRcCase> {};

// The report goes to standard output, so capturing has to start before the call; fetching the text
// also ends the capture.
TEST_P(RexxFuncRc, Reports) {
  ::testing::internal::CaptureStdout();
  YmRexxFuncRc(GetParam().ulRc, GetParam().pszText);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().pszOutput);
}

// Code 0 prints nothing, even with a text. Other codes print their name and number, with the text
// after three blanks if there is one. Codes without a known name appear as "unbekannt", and the
// number is unsigned: 4294967295, not -1.
INSTANTIATE_TEST_SUITE_P(
    Codes, RexxFuncRc,
    ::testing::Values(FuncRcCase{0, "ignored", ""}, FuncRcCase{0, nullptr, ""},
                      FuncRcCase{10, nullptr, "rc = RXFUNC_DEFINED = 10\n"},
                      FuncRcCase{20, "SysLoadFuncs", "rc = RXFUNC_NOMEM = 20   SysLoadFuncs\n"},
                      FuncRcCase{30, "x", "rc = RXFUNC_NOTREG = 30   x\n"},
                      FuncRcCase{40, nullptr, "rc = unbekannt = 40\n"},
                      FuncRcCase{4294967295u, "y", "rc = unbekannt = 4294967295   y\n"}));

}  // namespace
