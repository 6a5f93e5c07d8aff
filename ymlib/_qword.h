// _qword: the unsigned 64-bit integer that carries every file position, size
// and free-space figure. Two 32-bit words, the low word first.
//
// Arithmetic is unsigned and wraps modulo 2^64; a product keeps its low 64
// bits. Division never faults: a divisor of 0 gives the all-ones value (and a
// remainder equal to the dividend). Integers of any width convert implicitly
// (a negative one wraps modulo 2^64, so -1 is the all-ones value); a double
// converts only explicitly, rounded to the nearest integer, halves to even.
//
// Narrowing to 32 or 16 bits checks that the high word is 0. If it is not,
// the truncation check reports the line of this header that holds the
// failing conversion (81, 87, 93) and raises the library's fatal exception;
// should a handler continue, the low word is used unchanged.
#pragma once

#include <type_traits>

#include "os2def.h"

// Reports a value that does not fit into 32 bits: prints the truncation text
// naming ulLine on standard output and raises 0xC004FFFF (non-continuable;
// parameters: the line, the high word, the low word).
void YmQwordTruncation(ULONG ulLine, ULONG ulHigh, ULONG ulLow);

class _qword {
 public:
  ULONG ulLo;
  ULONG ulHi;

  constexpr _qword() : ulLo(0), ulHi(0) {}
  constexpr _qword(ULONG ulLow, ULONG ulHigh) : ulLo(ulLow), ulHi(ulHigh) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr _qword(T v)  // NOLINT: integers convert implicitly
      : ulLo(static_cast<ULONG>(static_cast<ULONGLONG>(v))),
        ulHi(static_cast<ULONG>(static_cast<ULONGLONG>(v) >> 32)) {}
  template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  explicit _qword(T d) : _qword(FromDouble(static_cast<double>(d))) {}

  static constexpr _qword FromUll(ULONGLONG ull) {
    return _qword(static_cast<ULONG>(ull), static_cast<ULONG>(ull >> 32));
  }
  // Nearest integer, halves to even. A negative value is taken as a signed
  // 64-bit integer (-1.0 gives the all-ones value); values from 2^63 to
  // 2^64 - 1 convert as they are. Beyond the range: 2^64 or more (and plus
  // infinity) gives the all-ones value, below -2^63 gives 2^63, NaN gives 0.
  static _qword FromDouble(double d);

  constexpr ULONGLONG Ull() const { return (static_cast<ULONGLONG>(ulHi) << 32) | ulLo; }
  // The two words read as a signed 64-bit integer: 2^63 and more turn negative.
  constexpr double ToDouble() const {
    return static_cast<double>(static_cast<LONGLONG>(Ull()));
  }
  // Index of the highest set bit, -1 for 0.
  constexpr int HighestBit() const {
    return ulHi ? 63 - __builtin_clz(ulHi) : ulLo ? 31 - __builtin_clz(ulLo) : -1;
  }

  constexpr explicit operator bool() const { return ulLo || ulHi; }
  explicit operator ULONG() const { return ToUlong(); }
  explicit operator USHORT() const { return ToUshort(); }
  explicit operator SHORT() const { return ToShort(); }
  constexpr explicit operator double() const { return ToDouble(); }

  _qword& operator+=(const _qword& q) { return *this = FromUll(Ull() + q.Ull()); }
  _qword& operator-=(const _qword& q) { return *this = FromUll(Ull() - q.Ull()); }
  _qword& operator*=(const _qword& q) { return *this = FromUll(Ull() * q.Ull()); }
  _qword& operator/=(const _qword& q) { return *this = Quotient(*this, q); }
  _qword& operator%=(const _qword& q) { return *this = Remainder(*this, q); }
  _qword& operator&=(const _qword& q) { return *this = _qword(ulLo & q.ulLo, ulHi & q.ulHi); }
  _qword& operator|=(const _qword& q) { return *this = _qword(ulLo | q.ulLo, ulHi | q.ulHi); }
  _qword& operator<<=(ULONG n) { return *this = FromUll(n < 64 ? Ull() << n : 0); }
  _qword& operator>>=(ULONG n) { return *this = FromUll(n < 64 ? Ull() >> n : 0); }
  _qword& operator++() { return *this += 1u; }
  _qword& operator--() { return *this -= 1u; }
  _qword operator++(int) { _qword q = *this; ++*this; return q; }
  _qword operator--(int) { _qword q = *this; --*this; return q; }

  // Narrowing with the truncation check. The truncation text names the line
  // of the check that fired.
  ULONG ToUlong() const {
    if (ulHi) YmQwordTruncation(__LINE__, ulHi, ulLo);
    static_assert(__LINE__ - 1 == 81, "the 32-bit narrowing must stay on line 81");
    return ulLo;
  }
  // A 16-bit target takes the low 16 bits of the low word.
  USHORT ToUshort() const {
    if (ulHi) YmQwordTruncation(__LINE__, ulHi, ulLo);
    static_assert(__LINE__ - 1 == 87, "the first 16-bit narrowing must stay on line 87");
    return static_cast<USHORT>(ulLo);
  }
  // The same, read as signed.
  SHORT ToShort() const {
    if (ulHi) YmQwordTruncation(__LINE__, ulHi, ulLo);
    static_assert(__LINE__ - 1 == 93, "the second 16-bit narrowing must stay on line 93");
    return static_cast<SHORT>(ulLo);
  }

  static constexpr _qword Quotient(const _qword& a, const _qword& b) {
    return b.Ull() ? FromUll(a.Ull() / b.Ull()) : _qword(0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  static constexpr _qword Remainder(const _qword& a, const _qword& b) {
    return b.Ull() ? FromUll(a.Ull() % b.Ull()) : a;
  }

  friend _qword operator+(_qword a, const _qword& b) { return a += b; }
  friend _qword operator-(_qword a, const _qword& b) { return a -= b; }
  friend _qword operator*(_qword a, const _qword& b) { return a *= b; }
  friend _qword operator/(_qword a, const _qword& b) { return a /= b; }
  friend _qword operator%(_qword a, const _qword& b) { return a %= b; }
  friend _qword operator&(_qword a, const _qword& b) { return a &= b; }
  friend _qword operator|(_qword a, const _qword& b) { return a |= b; }
  friend _qword operator<<(_qword a, ULONG n) { return a <<= n; }
  friend _qword operator>>(_qword a, ULONG n) { return a >>= n; }
  friend constexpr bool operator==(const _qword& a, const _qword& b) {
    return a.ulLo == b.ulLo && a.ulHi == b.ulHi;
  }
  friend constexpr bool operator!=(const _qword& a, const _qword& b) { return !(a == b); }
  friend constexpr bool operator<(const _qword& a, const _qword& b) { return a.Ull() < b.Ull(); }
  friend constexpr bool operator>(const _qword& a, const _qword& b) { return b < a; }
  friend constexpr bool operator<=(const _qword& a, const _qword& b) { return !(b < a); }
  friend constexpr bool operator>=(const _qword& a, const _qword& b) { return !(a < b); }
};

static_assert(sizeof(_qword) == 8, "_qword is two 32-bit words");
static_assert(std::is_standard_layout_v<_qword>, "_qword keeps its word layout");

// The all-ones value 2^64 - 1; stands for "no limit" where a position is
// optional.
inline constexpr _qword qwAllOnes(0xFFFFFFFFu, 0xFFFFFFFFu);
