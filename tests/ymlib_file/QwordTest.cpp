// _qword: layout, arithmetic with carries and borrows, division without
// faults, conversions from and to double, narrowing without a high word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "_qword.h"

namespace {

constexpr ULONGLONG kAll = ~0ull;
constexpr ULONGLONG kTwo32 = 1ull << 32;

TEST(Qword, ConstructionAndWordLayout) {
  EXPECT_EQ(_qword().Ull(), 0u);
  const _qword qFromUlong(0xFFFFFFFFu);
  EXPECT_EQ(qFromUlong.ulLo, 0xFFFFFFFFu);
  EXPECT_EQ(qFromUlong.ulHi, 0u);
  // The two-word constructor takes the low word first, the reverse of how the number is written:
  // (0x11223344, 0x55667788) is 0x5566778811223344.
  const _qword qWords(0x11223344u, 0x55667788u);
  EXPECT_EQ(qWords.Ull(), 0x5566778811223344ull);
  ULONG aul[2];
  // Copying the raw bytes pins the storage itself, ulLo at offset 0 and ulHi after it, which the
  // accessors alone would not show.
  std::memcpy(aul, &qWords, sizeof aul);
  EXPECT_EQ(aul[0], 0x11223344u) << "the low word comes first";
  EXPECT_EQ(aul[1], 0x55667788u);
  EXPECT_EQ(_qword(-1).Ull(), kAll) << "a negative integer wraps modulo 2^64";
  EXPECT_EQ(_qword(0x123456789ull).Ull(), 0x123456789ull);
  EXPECT_EQ(_qword::FromUll(kTwo32 + 7), _qword(7u, 1u));
  EXPECT_EQ(qwAllOnes.Ull(), kAll);
}

// Expected results of a and b in that order, modulo 2^64. Division by zero is a defined case: the
// quotient is all ones and the remainder is a, so 12345 by 0 gives kAll and 12345. In the row "top
// by ten", kAll acts as -1, so the product is -10, which is kAll - 9.
struct BinaryCase {
  const char* pszName;
  ULONGLONG a;
  ULONGLONG b;
  ULONGLONG ullSum;
  ULONGLONG ullDifference;
  ULONGLONG ullProduct;
  ULONGLONG ullQuotient;
  ULONGLONG ullRemainder;
};

TEST(Qword, ArithmeticTable) {
  const BinaryCase cases[] = {
      {"carry into the high word", 0xFFFFFFFFull, 1, kTwo32, 0xFFFFFFFEull, 0xFFFFFFFFull,
       0xFFFFFFFFull, 0},
      {"borrow from the high word", kTwo32, 1, kTwo32 + 1, 0xFFFFFFFFull, kTwo32, kTwo32, 0},
      {"wrap below zero and above the top", 0, 1, 1, kAll, 0, 0, 0},
      {"top plus one", kAll, 1, 0, kAll - 1, kAll, kAll, 0},
      {"32 by 32 bit product", 0xFFFFFFFFull, 0xFFFFFFFFull, 0x1FFFFFFFEull, 0,
       0xFFFFFFFE00000001ull, 1, 0},
      {"64-bit product keeps the low bits", kTwo32 + 1, kTwo32 + 1, 2 * kTwo32 + 2, 0,
       (1ull << 33) + 1, 1, 0},
      {"product beyond 2^64", 1ull << 40, 1ull << 40, 1ull << 41, 0, 0, 1, 0},
      {"division by zero", 12345, 0, 12345, 12345, 0, kAll, 12345},
      {"division of zero by zero", 0, 0, 0, 0, 0, kAll, 0},
      {"larger divisor", 5, 6, 11, kAll, 30, 0, 5},
      {"64-bit divisor", (5ull << 40) + 3, 1ull << 40, (6ull << 40) + 3, (4ull << 40) + 3, 3ull << 40,
       5, 3},
      {"top by ten", kAll, 10, 9, kAll - 10, kAll - 9, 1844674407370955161ull, 5},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const _qword a = _qword::FromUll(c.a);
    const _qword b = _qword::FromUll(c.b);
    EXPECT_EQ((a + b).Ull(), c.ullSum);
    EXPECT_EQ((a - b).Ull(), c.ullDifference);
    EXPECT_EQ((a * b).Ull(), c.ullProduct);
    EXPECT_EQ((a / b).Ull(), c.ullQuotient);
    EXPECT_EQ((a % b).Ull(), c.ullRemainder);
    // The compound operators change q in place, so it is set back to a before each one; they must
    // agree with the binary forms above.
    _qword q = a;
    q += b;
    EXPECT_EQ(q.Ull(), c.ullSum);
    q = a;
    q -= b;
    EXPECT_EQ(q.Ull(), c.ullDifference);
    q = a;
    q *= b;
    EXPECT_EQ(q.Ull(), c.ullProduct);
    q = a;
    q /= b;
    EXPECT_EQ(q.Ull(), c.ullQuotient);
  }
}

TEST(Qword, MixedWithUlong) {
  _qword q(0xFFFFFFF0u);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, so the carry leaves 0x10 in the low word and 1 in the high
  // word. The lines below build on this q: subtracting 0x11 borrows that 1 back and leaves
  // 0xFFFFFFFF.
  q = q + 0x20u;
  EXPECT_EQ(q, _qword(0x10u, 1u));
  EXPECT_EQ(q - 0x11u, _qword(0xFFFFFFFFu, 0u));
  EXPECT_EQ(q * 2u, _qword(0x20u, 2u));
  EXPECT_EQ(q / 0u, qwAllOnes);
  EXPECT_TRUE(q > 0xFFFFFFFFu);
  EXPECT_TRUE(5u < _qword(0u, 1u));
  EXPECT_EQ(q / q, _qword(1u));
}

TEST(Qword, BitwiseAndShifts) {
  const _qword a(0xF0F0F0F0u, 0x0000FFFFu);
  const _qword b(0xFF00FF00u, 0xFFFF0000u);
  EXPECT_EQ(a & b, _qword(0xF000F000u, 0u));
  EXPECT_EQ(a | b, _qword(0xFFF0FFF0u, 0xFFFFFFFFu));
  EXPECT_EQ(_qword(0x80000000u) << 1, _qword(0u, 1u)) << "across the word boundary";
  EXPECT_EQ(_qword(0u, 1u) >> 1, _qword(0x80000000u));
  EXPECT_EQ(_qword(1u) << 63, _qword(0u, 0x80000000u));
  // A count of 64 must clear the value. C++ leaves a shift of a 64-bit integer by its full width
  // undefined, so the operators cannot simply hand such a count to the built-in shift.
  EXPECT_EQ(qwAllOnes << 64, _qword());
  EXPECT_EQ(qwAllOnes >> 64, _qword());
  EXPECT_EQ(qwAllOnes >> 0, qwAllOnes);
  _qword q(3u);
  q <<= 40;
  EXPECT_EQ(q.Ull(), 3ull << 40);
  q >>= 39;
  EXPECT_EQ(q.Ull(), 6u);
}

TEST(Qword, IncrementAndDecrement) {
  // Starting at 0xFFFFFFFF makes each step on q cross the word boundary, up or down. The postfix
  // forms return the old value, so the line after each one checks the stored result.
  _qword q(0xFFFFFFFFu);
  EXPECT_EQ(q++, _qword(0xFFFFFFFFu));
  EXPECT_EQ(q, _qword(0u, 1u));
  EXPECT_EQ(q--, _qword(0u, 1u));
  EXPECT_EQ(q, _qword(0xFFFFFFFFu));
  EXPECT_EQ(++q, _qword(0u, 1u));
  EXPECT_EQ(--q, _qword(0xFFFFFFFFu));
  _qword qZero;
  EXPECT_EQ(--qZero, qwAllOnes);
  EXPECT_EQ(++qZero, _qword());
}

TEST(Qword, ComparisonsAreUnsigned) {
  struct Case {
    ULONGLONG a, b;
  };
  // The rows with bit 63 set would come out reversed in a signed comparison. kTwo32 against
  // 0xFFFFFFFF fails if the low words are compared first; kTwo32 + 1 against kTwo32 + 2 has equal
  // high words, so the low words decide.
  const Case cases[] = {{0, 0}, {1, 0}, {kTwo32, 0xFFFFFFFFull}, {kAll, 0}, {1ull << 63, 1},
                        {kTwo32 + 1, kTwo32 + 2}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const _qword a = _qword::FromUll(c.a), b = _qword::FromUll(c.b);
    EXPECT_EQ(a == b, c.a == c.b);
    EXPECT_EQ(a != b, c.a != c.b);
    EXPECT_EQ(a < b, c.a < c.b);
    EXPECT_EQ(a > b, c.a > c.b);
    EXPECT_EQ(a <= b, c.a <= c.b);
    EXPECT_EQ(a >= b, c.a >= c.b);
    EXPECT_EQ(b < a, c.b < c.a);
  }
}

TEST(Qword, ToDoubleReadsASignedValue) {
  EXPECT_EQ(_qword().ToDouble(), 0.0);
  EXPECT_EQ(_qword(0u, 1u).ToDouble(), 4294967296.0);
  EXPECT_EQ(_qword::FromUll(1ull << 53).ToDouble(), 9007199254740992.0);
  // 2^63 - 1024 is the largest double below 2^63, so it converts exactly. From bit 63 upwards the
  // value reads as negative, and all ones gives -1.0.
  EXPECT_EQ(_qword::FromUll((1ull << 63) - 1024).ToDouble(), 9223372036854774784.0);
  EXPECT_EQ(_qword(0u, 0x80000000u).ToDouble(), -9223372036854775808.0);
  EXPECT_EQ(qwAllOnes.ToDouble(), -1.0);
  EXPECT_EQ(static_cast<double>(_qword(10u)), 10.0);
}

TEST(Qword, FromDoubleRoundsHalvesToEven) {
  struct Case {
    double d;
    ULONGLONG ull;
  };
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, 0},          {0.4, 0},           {0.5, 0},          {0.6, 1},
      {1.5, 2},          {2.5, 2},           {3.5, 4},          {-0.4, 0},
      {-0.5, 0},         {-1.0, kAll},       {-1.5, kAll - 1},  {4294967296.0, kTwo32},
      {4294967295.5, kTwo32}, {9223372036854775808.0, 1ull << 63},
      {18446744073709549568.0, 0xFFFFFFFFFFFFF800ull},          {1e20, kAll},
      {dInf, kAll},      {-1e20, 1ull << 63}, {-dInf, 1ull << 63}, {dNaN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(_qword(c.d).Ull(), c.ull);
  }
  EXPECT_EQ(_qword(2.5f).Ull(), 2u);
}

TEST(Qword, HighestBit) {
  struct Case {
    ULONGLONG ull;
    int iBit;
  };
  // Bits count from 0, and -1 stands for a value with no bit set. In kTwo32 + 1 both words have a
  // bit, and the high word decides.
  const Case cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}, {0x80000000ull, 31}, {kTwo32, 32},
                        {kTwo32 + 1, 32}, {1ull << 63, 63}, {kAll, 63}};
  for (const Case& c : cases) EXPECT_EQ(_qword::FromUll(c.ull).HighestBit(), c.iBit) << c.ull;
}

TEST(Qword, NarrowingWithoutHighWord) {
  const _qword q(0x89ABCDEFu);
  EXPECT_EQ(q.ToUlong(), 0x89ABCDEFu);
  EXPECT_EQ(static_cast<ULONG>(q), 0x89ABCDEFu);
  EXPECT_EQ(q.ToUshort(), 0xCDEFu) << "a 16-bit target takes the low 16 bits";
  EXPECT_EQ(static_cast<USHORT>(q), 0xCDEFu);
  // The low 16 bits are read as signed: 0xFFFF becomes -1, while 0x17FFF loses bit 16 and stays
  // positive as 0x7FFF.
  EXPECT_EQ(_qword(0xFFFFu).ToShort(), -1);
  EXPECT_EQ(static_cast<SHORT>(_qword(0x17FFFu)), 0x7FFF);
  // The truth value covers both words; a test of the low word alone would give false here.
  EXPECT_TRUE(static_cast<bool>(_qword(0u, 1u)));
  EXPECT_FALSE(static_cast<bool>(_qword()));
}

}  // namespace
