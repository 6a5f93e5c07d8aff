// CString: terminators kept inside the length, appending, formatted
// operations, and strings thrown as error messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Mem.h"

namespace {

// Tests strings whose Length includes the terminating zero, as opposed to TextLength. Appending
// starts on top of the old zero and returns the offset at which the new text begins, so successive
// calls build one continuous text. Bytes exposes the stored bytes with their zero, while Text is
// used where just the readable content matters. The formatted constructor, AppendPrintf and
// AssignPrintf are compared with the text that printf rules demand, and the last test throws a
// string as an error message.
std::string Bytes(const CMem& m) {
  return std::string(reinterpret_cast<const char*>(m.Data()), m.Length());
}

TEST(CString, FromTextKeepsTheTerminatorInTheLength) {
  CString s("abc");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_STREQ(s.Text(), "abc");
  EXPECT_EQ(s.TextLength(), 3u);
}

TEST(CString, FromNullIsEmpty) {
  // Null stores nothing and has no data block, yet Text() yields an empty text that can be read.
  // An empty literal differs: it stores its zero and has length 1.
  CString s(static_cast<PCSZ>(nullptr));
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_STREQ(s.Text(), "");
  CString sEmpty("");
  EXPECT_EQ(sEmpty.Length(), 1u);
}

TEST(CString, AppendOverwritesTheOldTerminator) {
  CString s("ab");
  // "ab" occupies three bytes. The new text goes to offset 2, over the zero, and brings its own,
  // so the length becomes 2 + 3 = 5.
  EXPECT_EQ(s.Append("cd", 3), 2u);
  EXPECT_EQ(s.Length(), 5u);
  EXPECT_EQ(Bytes(s), std::string("abcd\0", 5));
}

TEST(CString, AppendWithoutTerminatorLeavesTheTextOpen) {
  CString s("ab");
  // The count of 2 leaves out the zero of "cd", so the string ends without one. The next Append
  // finds no zero to overwrite and starts at 4, and its count of 2 brings the terminator back.
  EXPECT_EQ(s.Append("cd", 2), 2u);
  EXPECT_EQ(Bytes(s), "abcd");
  EXPECT_EQ(s.Append("e", 2), 4u);
  EXPECT_STREQ(s.Text(), "abcde");
}

TEST(CString, AppendOfNothingChangesNothing) {
  CString s("xy");
  // When nothing is added the result is the current length with its zero, here 3, and not the
  // offset 2 at which a text would have been placed.
  EXPECT_EQ(s.Append(nullptr, 5), 3u);
  EXPECT_EQ(s.Append("zz", 0), 3u);
  EXPECT_EQ(Bytes(s), std::string("xy\0", 3));
  CString empty;
  EXPECT_EQ(empty.Append(nullptr, 0), 0u);
}

TEST(CString, AppendFormatOnEmptyReturnsZero) {
  CString s;
  EXPECT_EQ(s.AppendPrintf("%d-%s", 42, "ok"), 0u);
  EXPECT_EQ(s.Length(), 6u);  // 5 characters and the terminator
  EXPECT_STREQ(s.Text(), "42-ok");
}

TEST(CString, AppendFormatContinuesTheText) {
  CString s("Hello");
  // 5 is the offset of the comma, where "Hello" ended. Eight more characters and the zero bring
  // the length to 14.
  EXPECT_EQ(s.AppendPrintf(", %s!", "World"), 5u);
  EXPECT_STREQ(s.Text(), "Hello, World!");
  EXPECT_EQ(s.Length(), 14u);
  EXPECT_EQ(s.AppendPrintf("%s", ""), 13u);  // an empty text adds only its terminator
  EXPECT_EQ(s.Length(), 14u);
}

struct FormatCase {
  const char* pszName;
  // A plain function pointer is enough because the lambdas in the table capture nothing. Each one
  // makes its own call with its own argument types, which a row of plain values could not hold.
  std::string (*pfnFormat)();
  const char* pszExpected;
};

// Copies the text out while the temporary still exists, as the pointer from Text() must not be
// used after the string is destroyed.
std::string Format(CString&& s) { return std::string(s.Text()); }

class CStringFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CStringFormat, FormatsLikePrintf) {
  EXPECT_EQ(GetParam().pfnFormat(), GetParam().pszExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CStringFormat,
    ::testing::Values(
        FormatCase{"Decimal", [] { return Format(CString("%lu", 4294967295ul)); }, "4294967295"},
        FormatCase{"Negative", [] { return Format(CString("%ld", -2147483647l - 1)); },
                   "-2147483648"},
        FormatCase{"Hex", [] { return Format(CString("%08lX", 0xBEEFul)); }, "0000BEEF"},
        FormatCase{"Precision", [] { return Format(CString("%.3f", 3.14159)); }, "3.142"},
        FormatCase{"Strings", [] { return Format(CString("%s:\nError %lu: %s\n", "open", 5ul,
                                                         "denied")); },
                   "open:\nError 5: denied\n"},
        FormatCase{"Char", [] { return Format(CString("[%c]", 'x')); }, "[x]"},
        FormatCase{"Percent", [] { return Format(CString("100%% %d", 1)); }, "100% 1"},
        // A width without precision is not in the estimate: the text is
        // still whole.
        FormatCase{"WideField", [] { return Format(CString("%40s|", "x")); },
                   "                                       x|"},
        FormatCase{"HugeDouble", [] { return Format(CString("%.0f", 1e40)); },
                   "10000000000000000303786028427003666890752"}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.pszName); });

// The program's formats write "%lu" and "%ld" for 32-bit values; enough of
// them that some travel on the stack.
TEST(CString, ThirtyTwoBitValuesForLongConversions) {
  // The conversions must take 32 bits of each argument despite the 'l'. Read as an unsigned or
  // zero-extended value, -7 would come out as 4294967289.
  const ULONG ul = 0xFFFFFFFFu;
  const LONG l = -7;
  CString s("%lu %lu %lu %lu %lu %lu %lu %ld %lu", ul, ul - 1, ul - 2, ul - 3, ul - 4, ul - 5,
            ul - 6, l, 123u);
  EXPECT_STREQ(s.Text(),
               "4294967295 4294967294 4294967293 4294967292 4294967291 4294967290 4294967289 -7 123");
  CString t("%u %d %X %lX", ul, l, 0xABCDu, 0x1234u);
  EXPECT_STREQ(t.Text(), "4294967295 -7 ABCD 1234");
  CString u;
  u.AppendPrintf("%lu/%d", ul, -1);
  // An empty piece between two others must leave the text open for more: the next one still
  // overwrites the zero after "/-1".
  u.AppendPrintf("%s", "");
  u.AppendPrintf("|%ld", l);
  EXPECT_STREQ(u.Text(), "4294967295/-1|-7");
}

TEST(CString, FormatsALongText) {
  const std::string strLong(9000, 'w');
  CString s("<%s>", strLong.c_str());
  EXPECT_EQ(std::string(s.Text()), "<" + strLong + ">");
  // 9000 characters, the two brackets and the zero.
  EXPECT_EQ(s.Length(), 9003u);
}

TEST(CString, AssignFormatReplacesTheText) {
  CString s("something long already");
  // Assigning starts at offset 0, so the result is 0 and no rest of the longer old text counts in
  // the length.
  EXPECT_EQ(s.AssignPrintf("%d", 7), 0u);
  EXPECT_STREQ(s.Text(), "7");
  EXPECT_EQ(s.Length(), 2u);
}

TEST(CString, CopiesAndAssignments) {
  CString a("first");
  CString b(a);
  EXPECT_STREQ(b.Text(), "first");
  // The copy has a block of its own, so changing b below leaves a alone.
  EXPECT_NE(b.Data(), a.Data());
  b = "second";
  EXPECT_STREQ(b.Text(), "second");
  EXPECT_EQ(b.Length(), 7u);
  // Assigning null empties the string completely, without keeping a zero, unlike assigning an
  // empty text.
  b = static_cast<PCSZ>(nullptr);
  EXPECT_EQ(b.Length(), 0u);
  b = a;
  EXPECT_STREQ(b.Text(), "first");
  PCSZ psz = a;
  EXPECT_STREQ(psz, "first");
}

void Fail(const char* pszWhat, ULONG rc) {
  // The cast makes the argument an unsigned long, the type that %lu names.
  throw CString("%s failed: %lu", pszWhat, static_cast<unsigned long>(rc));
}

TEST(CString, CarriesAnErrorMessageAsException) {
  try {
    Fail("DosOpen", 110);
    FAIL() << "no exception";
  } catch (const CString& e) {
    EXPECT_STREQ(e.Text(), "DosOpen failed: 110");
  }
}

}  // namespace
