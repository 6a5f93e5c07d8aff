// Errors in the option table itself (messages 1 to 3).
#include <gtest/gtest.h>

#include "Arg.h"

namespace {

// Checks that building a CYmArg from a faulty option table throws a CString with the exact
// message, and that acceptable tables throw nothing. The rows of aTableCases run one by one
// through the parameterized test, which passes an empty command line so that the table alone can
// cause the error. The lookup test at the end parses a real command line against a valid table
// that mixes names compared with and without case. aSub is the sub-table for the rows that need
// one.
const YMARGENTRY aSub[] = {{"a", 1, KArgTypNone, nullptr, 0}};

struct TableCase {
  const char* pszTitle;
  // Rows with fewer than three entries leave the rest zeroed. cEntries must therefore give the
  // real number: a zeroed entry has a null name, which counts as a second positional entry beside
  // one named "".
  YMARGENTRY aEntries[3];
  ULONG cEntries;
  const char* pszMessage;  // null: the table is accepted
};

class ArgTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ArgTable, Message) {
  const TableCase& c = GetParam();
  try {
    CYmArg arg(c.aEntries, c.cEntries, "");
    // Reached only when the constructor did not throw, so a row that expects a message fails here.
    EXPECT_EQ(c.pszMessage, nullptr) << c.pszTitle;
  } catch (CString& str) {
    // Stops before the text comparison and prints the unexpected message when a valid table was
    // refused.
    ASSERT_NE(c.pszMessage, nullptr) << c.pszTitle << ": " << str.Text();
    EXPECT_STREQ(str.Text(), c.pszMessage) << c.pszTitle;
  }
}

// Numbers in the messages are zero-based entry indexes. A duplicate is reported in the spelling of
// the later entry, except that a clash with a built-in switch shows the built-in spelling. Two
// names that differ in case alone are accepted only when both entries carry KArgCase.
const TableCase aTableCases[] = {
    {"two sub-argument entries",
     {{"x", 1, KArgTypNone, nullptr, 0},
      {"s", 2, KArgTypSub, aSub, 1},
      {"t", 3, KArgTypSub, aSub, 1}},
     3,
     "Programmierfehler, KArgTypSub ist nur einmal erlaubt, gefunden auf 2"},
    {"sub-argument entry without sub-table",
     {{"x", 1, KArgTypNone, nullptr, 0}, {"s", 2, KArgTypSub, nullptr, 0}},
     2,
     "Programmierfehler, trotz KArgTypSub keine SubArgs auf 1"},
    {"sub-argument entry with an empty sub-table",
     {{"s", 2, KArgTypSub, aSub, 0}},
     1,
     "Programmierfehler, trotz KArgTypSub keine SubArgs auf 0"},
    {"the same name twice",
     {{"f", 1, KArgTypNum, nullptr, 0}, {"f", 2, KArgTypNone, nullptr, 0}},
     2,
     "Programmierfehler, doppelter Parameter \"f\""},
    {"names that differ in case only",
     {{"Max", 1, KArgTypNum, nullptr, 0}, {"mAX", 2, KArgTypNum, nullptr, 0}},
     2,
     "Programmierfehler, doppelter Parameter \"mAX\""},
    {"two positional entries",
     {{nullptr, 1, KArgTypStr, nullptr, 0}, {"", 2, KArgTypStr, nullptr, 0}},
     2,
     "Programmierfehler, doppelter Parameter \"\""},
    {"a name of the built-in switches",
     {{"excdump", 1, KArgTypNone, nullptr, 0}},
     1,
     "Programmierfehler, doppelter Parameter \"ExcDump\""},
    {"names that differ in case, one compared with case",
     {{"Max", 1, KArgTypNum | KArgCase, nullptr, 0}, {"max", 2, KArgTypNum, nullptr, 0}},
     2,
     "Programmierfehler, doppelter Parameter \"max\""},
    {"names that differ in case, the second compared with case",
     {{"max", 1, KArgTypNum, nullptr, 0}, {"Max", 2, KArgTypNum | KArgCase, nullptr, 0}},
     2,
     "Programmierfehler, doppelter Parameter \"Max\""},
    {"names that differ in case, both compared with case",
     {{"Max", 1, KArgTypNum | KArgCase, nullptr, 0}, {"max", 2, KArgTypNum | KArgCase, nullptr, 0}},
     2,
     nullptr},
    {"the same name twice, compared with case",
     {{"Max", 1, KArgTypNum | KArgCase, nullptr, 0}, {"Max", 2, KArgTypNum | KArgCase, nullptr, 0}},
     2,
     "Programmierfehler, doppelter Parameter \"Max\""},
    {"a name with and without slash",
     {{"on", 1, KArgTypNone | KArgNoSlash, nullptr, 0}, {"on", 2, KArgTypNone, nullptr, 0}},
     2,
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, ArgTable, ::testing::ValuesIn(aTableCases));

// Names compared with and without case in one table: each is found, the
// ones with case only in their exact spelling.
TEST(ArgTableLookup, MixedCaseRules) {
  // The ids run from 1 to 7 in table order, which the loop below relies on.
  const YMARGENTRY aMixed[] = {
      {"Ab", 1, KArgTypNone | KArgCase, nullptr, 0}, {"aB", 2, KArgTypNone | KArgCase, nullptr, 0},
      {"abc", 3, KArgTypNone, nullptr, 0},           {"AA", 4, KArgTypNone | KArgCase, nullptr, 0},
      {"b", 5, KArgTypNone, nullptr, 0},             {"Z", 6, KArgTypNone | KArgCase, nullptr, 0},
      {"a", 7, KArgTypNone, nullptr, 0},
  };
  CYmArg arg(aMixed, 7, "/Ab /aB /ABC /AA /B /Z /A");
  ASSERT_EQ(arg.GetCount(), 7u);
  for (ULONG i = 0; i < 7; ++i) {
    ULONG ulId = 0, ulType = 0, ulIndex = 0;
    arg.GetArg(i, ulId, ulType, ulIndex);
    EXPECT_EQ(ulId, i + 1);
  }
  // Each of these differs from a KArgCase name in case alone, and the caseless entries "a", "b"
  // and "abc" must not catch it either.
  for (const char* psz : {"/ab", "/AB", "/aa", "/z"})
    EXPECT_THROW(CYmArg(aMixed, 7, psz), CString) << psz;
}

}  // namespace
