// The value converters: numbers and times.
#include <gtest/gtest.h>

#include "Arg.h"

namespace {

// The null row is usable because GoogleTest prints a null char pointer as "(null)" when a failing
// check streams pszText.
struct NumberCase {
  const char* pszText;
  ULONGLONG ullValue;
};

class ArgNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ArgNumber, Value) {
  EXPECT_EQ(CYmArg::GetNumber(GetParam().pszText), GetParam().ullValue) << GetParam().pszText;
}

// Commas are dropped wherever they stand, and the first other non-digit ends the number: "1,,2"
// gives 12, "12 34" gives 12. Signs and leading blanks are not skipped, so "-5" and " 5" give 0.
// The rows from 4294967296 up need more than 32 bits; the last is the largest 64-bit value.
const NumberCase aNumberCases[] = {
    {"0", 0},
    {"7", 7},
    {"44100", 44100},
    {"44,100", 44100},
    {"1,000,000", 1000000},
    {",5", 5},
    {",", 0},
    {"1,,2", 12},
    {"12abc", 12},
    {"12 34", 12},
    {"abc", 0},
    {"-5", 0},
    {"+5", 0},
    {" 5", 0},
    {"", 0},
    {nullptr, 0},
    {"4294967295", 4294967295ull},
    {"4294967296", 4294967296ull},
    {"5000000000", 5000000000ull},
    {"9,223,372,036,854,775,807", 9223372036854775807ull},
    {"18446744073709551615", 18446744073709551615ull},
};

INSTANTIATE_TEST_SUITE_P(Table, ArgNumber, ::testing::ValuesIn(aNumberCases));

struct TimeCase {
  const char* pszText;
  BOOL fAllowHours;
  double dSeconds;         // when no message is expected
  const char* pszMessage;  // expected message, or null
};

class ArgTime : public ::testing::TestWithParam<TimeCase> {};

// GetTime reports bad text by throwing a CString, so each path first checks that its outcome was
// the expected one. A row with a message fails if a value comes back, and a row without one fails
// if anything is thrown.
TEST_P(ArgTime, SecondsOrMessage) {
  const TimeCase& c = GetParam();
  try {
    double d = CYmArg::GetTime(c.pszText, c.fAllowHours);
    ASSERT_EQ(c.pszMessage, nullptr) << c.pszText << " gave " << d;
    EXPECT_DOUBLE_EQ(d, c.dSeconds) << c.pszText;
  } catch (CString& str) {
    ASSERT_NE(c.pszMessage, nullptr) << c.pszText << ": " << str.Text();
    EXPECT_STREQ(str.Text(), c.pszMessage);
  }
}

// The count of fields sets the units: "12:00:00" is 12 * 3600 = 43200, and "1:2:3:4" is 3600 + 120
// + 3 = 3723. fAllowHours lifts only the limit of 23 hours: "25:00:00" then gives 90000, while
// "25:60:00" is still refused for its minutes.
const TimeCase aTimeCases[] = {
    {"90", FALSE, 90, nullptr},
    {"1:30", FALSE, 90, nullptr},
    {"1:30.25", FALSE, 90.25, nullptr},
    {"12:00:00", FALSE, 43200, nullptr},
    {"12:00:00.5", FALSE, 43200.5, nullptr},
    {"23:59:59", FALSE, 86399, nullptr},
    {"23:00", FALSE, 1380, nullptr},  // two fields are minutes and seconds
    {"0", FALSE, 0, nullptr},
    {"", FALSE, 0, nullptr},
    {".5", FALSE, 0.5, nullptr},
    {"90.75", FALSE, 90.75, nullptr},
    {"1:2:3:4", FALSE, 3723, nullptr},  // text after the third number is ignored
    {"12abc", FALSE, 12, nullptr},
    {"120", FALSE, 120, nullptr},  // seconds without ":" are not limited
    {":5", FALSE, 0, "too many ':' in :5"},
    {"1:", FALSE, 0, "too many ':' in 1:"},
    {"1::2", FALSE, 0, "too many ':' in 1::2"},
    {"1:60", FALSE, 0, "ss value > as 59 in 1:60"},
    {"1:90", FALSE, 0, "ss value > as 59 in 1:90"},
    {"60:00", FALSE, 0, "mm value > as 59 in 60:00"},
    {"24:00:00", FALSE, 0, "hh value > as 23 in 24:00:00"},
    {"25:00:00", FALSE, 0, "hh value > as 23 in 25:00:00"},
    {"24:00:00", TRUE, 86400, nullptr},
    {"25:00:00", TRUE, 90000, nullptr},
    {"25:60:00", TRUE, 0, "mm value > as 59 in 25:60:00"},
    {"1.5x", FALSE, 0, "Error in 1.5x"},
    {"1:30.", FALSE, 0, "Error in 1:30."},
};

INSTANTIATE_TEST_SUITE_P(Table, ArgTime, ::testing::ValuesIn(aTimeCases));

// FAIL is reached only if GetDate returns normally.
TEST(ArgDate, NotImplemented) {
  try {
    CYmArg::GetDate("1.1.2000");
    FAIL() << "no message";
  } catch (CString& str) {
    EXPECT_STREQ(str.Text(), "Time noch nicht implementiert");
  }
}

// Text without a number and null both give 0.0 without a message, so a caller cannot tell them
// from a real zero.
TEST(ArgDouble, Decimal) {
  EXPECT_DOUBLE_EQ(CYmArg::GetDouble("1.25"), 1.25);
  EXPECT_DOUBLE_EQ(CYmArg::GetDouble("x"), 0.0);
  EXPECT_DOUBLE_EQ(CYmArg::GetDouble(nullptr), 0.0);
}

}  // namespace
