// YmRexxResultNumber: the number of a result string.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include <ostream>

#include "Rexx.h"

namespace {

struct ResultCase {
  const char* pch;
  ULONG cch;  // ~0u: the text's own length
  LONG lExpected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResultCase. A null pch is tested first because std::string cannot be built from it.
void PrintTo(const ResultCase& c, std::ostream* pos) {
  *pos << '"' << (c.pch ? std::string(c.pch, c.cch == ~0u ? std::strlen(c.pch) : c.cch) : "(null)") << '"';
}

class RexxResultNumber : public ::testing::TestWithParam<ResultCase> {};

TEST_P(RexxResultNumber, Converts) {
  const ResultCase& c = GetParam();
  // strlen needs a real text, so a case with a null pch must give its own cch and not ~0u.
  const ULONG cch = c.cch == ~0u ? static_cast<ULONG>(std::strlen(c.pch)) : c.cch;
  EXPECT_EQ(YmRexxResultNumber(c.pch, cch), c.lExpected) << (c.pch ? c.pch : "(null)");
}

// A leading x or 0x selects hexadecimal: "x1F" is 1 * 16 + 15 = 31. A leading zero alone does not
// mean octal, so "010" is 10, and a sign or blank may still follow it.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, RexxResultNumber,
    ::testing::Values(ResultCase{"x1F", ~0u, 31}, ResultCase{"X1f", ~0u, 31},
                      ResultCase{"0x1F", ~0u, 31}, ResultCase{"0X10", ~0u, 16},
                      ResultCase{"x", ~0u, 0}, ResultCase{"0x", ~0u, 0},
                      ResultCase{"xG", ~0u, 0}, ResultCase{"x-1F", ~0u, -31},
                      ResultCase{"010", ~0u, 10}, ResultCase{"0", ~0u, 0},
                      ResultCase{"019", ~0u, 19}, ResultCase{"0-7", ~0u, -7},
                      ResultCase{"0 12", ~0u, 12}));

// Reading stops at the first character that is no decimal digit, so "1F" gives 1. Values outside
// the 32-bit range end at its nearest limit.
INSTANTIATE_TEST_SUITE_P(
    Decimal, RexxResultNumber,
    ::testing::Values(ResultCase{"abc", ~0u, 0}, ResultCase{"70000", ~0u, 70000},
                      ResultCase{"-12", ~0u, -12}, ResultCase{"+12", ~0u, 12},
                      ResultCase{"  42", ~0u, 42}, ResultCase{"12abc", ~0u, 12},
                      ResultCase{"1F", ~0u, 1}, ResultCase{"99999999999", ~0u, INT32_MAX},
                      ResultCase{"-99999999999", ~0u, INT32_MIN},
                      ResultCase{"2147483647", ~0u, INT32_MAX}));

// The length bounds what is read: "12345" with 2 gives 12. A null text gives 0 even with length 5.
// The literal "1\0" "2" is split so that the 2 does not become part of the octal escape.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RexxResultNumber,
    ::testing::Values(ResultCase{"", 0, 0}, ResultCase{nullptr, 0, 0}, ResultCase{nullptr, 5, 0},
                      ResultCase{"12345", 2, 12}, ResultCase{"x1Fzz", 3, 31},
                      ResultCase{"1\0" "2", 3, 1}, ResultCase{"7", 0, 0}));

}  // namespace
