// The parser's scan: one table of command lines with the results or the
// message they give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Arg.h"
#include "ArgResults.h"
#include "os2cp.h"

namespace {

const YMARGENTRY aSubTable[] = {
    {"a", 11, KArgTypNum, nullptr, 0},
    {"b", 12, KArgTypNone, nullptr, 0},
};

const YMARGENTRY aTable[] = {
    {"f", 1, KArgTypNum, nullptr, 0},
    {"r", 2, KArgTypNone, nullptr, 0},
    {"rexx", 3, KArgTypStr, nullptr, 0},
    {"cfn", 4, KArgOptional | KArgTypStr, nullptr, 0},
    {nullptr, 5, KArgTypStr, nullptr, 0},
    {"m", 6, KArgMulti | KArgTypNone, nullptr, 0},
    {"on", 7, KArgNoSlash | KArgTypNone, nullptr, 0},
    {"Cs", 8, KArgCase | KArgTypNone, nullptr, 0},
    {"sub", 10, KArgTypSub, aSubTable, 2},
};
const ULONG cTable = sizeof(aTable) / sizeof(aTable[0]);

struct ParseCase {
  const char* pszLine;
  const char* pszResults;  // expected results, or null when a message is expected
  const char* pszMessage;  // expected message
};

std::string LongName(size_t cb) { return "/" + std::string(cb - 1, 'q'); }

class ArgParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ArgParse, ResultsOrMessage) {
  const ParseCase& c = GetParam();
  try {
    CYmArg arg(aTable, cTable, c.pszLine);
    ASSERT_NE(c.pszResults, nullptr) << "expected the message: " << c.pszMessage;
    EXPECT_EQ(ArgResults(arg), c.pszResults);
  } catch (CString& str) {
    ASSERT_NE(c.pszMessage, nullptr) << "unexpected message: " << str.Text();
    EXPECT_STREQ(str.Text(), c.pszMessage);
  }
}

const ParseCase aParseCases[] = {
    // names, "-" for "/", case
    {"-F:44100", "f=44100", nullptr},
    {"/f:44100 /R", "f=44100 r", nullptr},
    {"-x", nullptr, "unknown parameter \"-x\""},  // quoted as typed
    {"--x", nullptr, "unknown parameter \"--x\""},
    {"/nosuch", nullptr, "unknown parameter \"/nosuch\""},
    {"", "", nullptr},
    {"   \t  ", "", nullptr},
    {"  /r   x.wav  ", "r pos=x.wav", nullptr},
    // values
    {"/f", nullptr, "missing argument after \"/f\""},
    {"-F", nullptr, "missing argument after \"-F\""},
    {"/r:1", nullptr, "Unexpected value \"1\" after \"/r\""},
    {"-r:1,5 x", nullptr, "Unexpected value \"1,5\" after \"-r\""},
    {"/f:1 -f:2", nullptr, "argument \"-f:2\" already defined"},
    {"/f:1,000", "f=1,000", nullptr},
    {"/f:", "f=[]", nullptr},
    {"/f:1 /f:2", nullptr, "argument \"/f:2\" already defined"},
    {"/r /R", nullptr, "argument \"/R\" already defined"},
    {"/cfn /cfn", nullptr, "argument \"/cfn\" already defined"},
    {"/m /m -M", "m m m", nullptr},
    // the positional word
    {"a b", nullptr, "unexpected argument \"b\""},
    {"a \"b c\"", nullptr, "unexpected argument \"b c\""},
    {"x.wav /r", "pos=x.wav r", nullptr},
    {"c:\\music\\x.wav", "pos=c:\\music\\x.wav", nullptr},
    {"\"My Song.wav\"", "pos=[My Song.wav]", nullptr},
    {"\"My Song.wav", nullptr, "missing '\"'"},
    // quoted values
    {"/rexx:\"my proc.cmd\"", "rexx=[my proc.cmd]", nullptr},
    {"/rexx:\"abc", nullptr, "missing '\"'"},
    {"/rexx:\"\"", "rexx=[]", nullptr},
    {"/rexx:a\"b\"", "rexx=a\"b\"", nullptr},
    // "" inside quotes is one double quote
    {"\"12\"\" mix.wav\"", "pos=[12\" mix.wav]", nullptr},
    {"\"\"\"q\"\".wav\" /r", "pos=\"q\".wav r", nullptr},
    {"/rexx:\"a \"\"b\"\"\" x", "rexx=[a \"b\"] pos=x", nullptr},
    {"\"a\"\"", nullptr, "missing '\"'"},
    {"\"a\" \"b\"", nullptr, "unexpected argument \"b\""},
    // optional values
    {"/cfn x.wav", "cfn pos=x.wav", nullptr},
    {"/cfn:d x.wav", "cfn=d pos=x.wav", nullptr},
    // Linux paths: a "/" word that matches no option is positional when it
    // holds a further "/"
    {"/home/me/take.wav", "pos=/home/me/take.wav", nullptr},
    {"/r /tmp/a:b.wav", "r pos=/tmp/a:b.wav", nullptr},
    {"/f:3 /tmp/x /tmp/y", nullptr, "unexpected argument \"/tmp/y\""},
    {"-tmp/x", nullptr, "unknown parameter \"-tmp/x\""},
    {"/", nullptr, "unknown parameter \"/\""},
    {"- /r", "pos=- r", nullptr},
    {"-r -", "r pos=-", nullptr},
    // names compared without "/" and with case
    {"on", "on", nullptr},
    {"ON x", "on pos=x", nullptr},
    {"/on", nullptr, "unknown parameter \"/on\""},
    {"/Cs", "Cs", nullptr},
    {"/cs", nullptr, "unknown parameter \"/cs\""},
    // the built-in switches of the trap report
    {"/ExcDump -excsignal", "builtin builtin", nullptr},
    {"/ExcDump /ExcDump", nullptr, "argument \"/ExcDump\" already defined"},
    // blocks of sub-arguments
    {"{/a:5 /b}", "sub{a=5 b}", nullptr},
    {"/r { /b } x", "r sub{b} pos=x", nullptr},
    {"{}", "sub{}", nullptr},
    {"{/a:1", nullptr, "missing '}'"},
    {"{/b} {/a:2}", nullptr, "argument \"{/a:2\" already defined"},
    {"{/x}", nullptr, "unknown parameter \"/x\""},
};

INSTANTIATE_TEST_SUITE_P(Table, ArgParse, ::testing::ValuesIn(aParseCases));

// An unknown name is quoted with at most its first 255 characters.
TEST(ArgParseMessage, LongUnknownNameIsCut) {
  std::string strLine = LongName(300);
  try {
    CYmArg arg(aTable, cTable, strLine.c_str());
    FAIL() << "no message";
  } catch (CString& str) {
    EXPECT_EQ(std::string(str.Text()), "unknown parameter \"" + LongName(255) + "\"");
  }
}

// The type word, entry index and id of each result; the positional entry
// carries KArgPositional.
TEST(ArgParseResult, TypeWordAndIndex) {
  CYmArg arg(aTable, cTable, "-F:7 take.wav /ExcSignal");
  ASSERT_EQ(arg.GetCount(), 3u);
  ULONG ulId = 0, ulType = 0, ulIndex = 0;
  EXPECT_STREQ(arg.GetArg(0, ulId, ulType, ulIndex), "7");
  EXPECT_EQ(ulId, 1u);
  EXPECT_EQ(ulType, static_cast<ULONG>(KArgTypNum));
  EXPECT_EQ(ulIndex, 0u);
  EXPECT_STREQ(arg.GetArg(1, ulId, ulType, ulIndex), "take.wav");
  EXPECT_EQ(ulId, 5u);
  EXPECT_EQ(ulType, static_cast<ULONG>(KArgTypStr | KArgPositional));
  EXPECT_EQ(ulIndex, 4u);
  EXPECT_EQ(arg.GetArg(2, ulId, ulType, ulIndex), nullptr);
  EXPECT_EQ(ulId, KArgIdBuiltIn);
  EXPECT_EQ(ulIndex, cTable + 1);  // "ExcSignal" follows "ExcDump"
  EXPECT_EQ(arg.GetArg(3, ulId, ulType, ulIndex), nullptr);
}

// A text handed in with its length: only those bytes are parsed.
TEST(ArgParseResult, TextWithLength) {
  CYmArg arg(aTable, cTable, "/r x.wav /f:1", 8);
  EXPECT_EQ(ArgResults(arg), "r pos=x.wav");
}

// The further-parse operations.
TEST(ArgParseResult, ParseMoreAndReparse) {
  CYmArg arg(aTable, cTable, "/r");
  arg.Parse("/f:2 {/b}");
  EXPECT_EQ(ArgResults(arg), "r f=2 sub{b}");
  EXPECT_THROW(arg.Parse("/r"), CString);  // "/r" was given already
  arg.Reparse("/r x");
  EXPECT_EQ(ArgResults(arg), "r pos=x");
  EXPECT_EQ(arg.GetType("/F"), static_cast<ULONG>(KArgTypNum));
  EXPECT_EQ(arg.GetType("on"), static_cast<ULONG>(KArgNoSlash));
  EXPECT_EQ(arg.GetType(""), static_cast<ULONG>(KArgTypStr | KArgPositional));
  EXPECT_EQ(arg.GetType("/zz"), KArgNotFound);
}

// Without a text the parser reads the process's command-line block; the
// program name is its first text.
TEST(ArgParseProcess, ProgramNameFromInfoBlock) {
  PPIB ppib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(nullptr, &ppib), NO_ERROR);
  CYmArg arg(aTable, cTable, "");
  EXPECT_STREQ(arg.GetProgramName(), ppib->pib_pchcmd);
  EXPECT_NE(std::string(arg.GetProgramName()).find("test_ymlib_arg"), std::string::npos);
}

// A "/" word that names an existing file directly below the root is a path,
// even without a further "/".
TEST(ArgParsePath, ExistingFileBelowRoot) {
  const char* pszPath = "/sonilo-arg-test.wav";
  std::FILE* pf = std::fopen(pszPath, "w");
  if (!pf) GTEST_SKIP() << "needs write access to /";
  std::fclose(pf);
  std::string strResults;
  try {
    CYmArg arg(aTable, cTable, "/r /sonilo-arg-test.wav");
    strResults = ArgResults(arg);
  } catch (CString& str) {
    strResults = str.Text();
  }
  std::remove(pszPath);
  EXPECT_EQ(strResults, "r pos=/sonilo-arg-test.wav");
  EXPECT_THROW(CYmArg(aTable, cTable, "/sonilo-arg-test.wav"), CString);  // gone now
}

// Terminator names end names and unquoted values.
TEST(ArgParseTerm, OneCharacterTerminator) {
  const YMARGENTRY aTermTable[] = {
      {nullptr, 5, KArgMulti | KArgTypStr, nullptr, 0},
      {",", 9, KArgNoSlash | KArgTerm | KArgMulti | KArgTypNone, nullptr, 0},
      {"f", 1, KArgTypNum, nullptr, 0},
  };
  CYmArg arg(aTermTable, 3, "a,b /f:1,2 \"c,d\"");
  EXPECT_EQ(ArgResults(arg), "pos=a comma pos=b f=1 comma pos=2 pos=c,d");
}

}  // namespace
