// Size estimate of a formatted text: one pass over the format that takes the
// arguments the way vsnprintf takes them, so that a string argument further
// on is found at its place.
#include "SPrintfSize.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "Trap.h"

namespace {

enum class Length { None, Char, Short, Long, LongLong, Max, Size, PtrDiff, LongDouble };

enum : size_t {
  kIntegerSize = 20,
  kDoubleSize = 32,
  kCharSize = 1,
  kPointerSize = 20,
  kNullStringSize = 6,     // "(null)"
  kWideCharBytes = 4,      // a wide character as UTF-8, at most
  kMaxWidth = 0x7FFFFFFF,  // widths are read into an int by printf
};

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsFlag(char ch) { return ch && std::strchr("-+ #0'", ch); }

// Characters where the backward search for a field width stops.
bool IsWidthStop(char ch) { return ch && std::strchr("%+-# 0.", ch); }

// Decimal digits at p (advancing p), clamped so that a long run cannot overflow.
size_t ReadNumber(const char*& p) {
  size_t n = 0;
  for (; IsDigit(*p); ++p)
    if (n < kMaxWidth) n = n * 10 + static_cast<size_t>(*p - '0');
  return n < kMaxWidth ? n : kMaxWidth;
}

Length ReadLength(const char*& p) {
  switch (*p) {
    case 'h':
      ++p;
      if (*p == 'h') return ++p, Length::Char;
      return Length::Short;
    case 'l':
      ++p;
      if (*p == 'l') return ++p, Length::LongLong;
      return Length::Long;
    case 'q': return ++p, Length::LongLong;
    case 'L': return ++p, Length::LongDouble;
    case 'j': return ++p, Length::Max;
    case 'z': return ++p, Length::Size;
    case 't': return ++p, Length::PtrDiff;
    default: return Length::None;
  }
}

// Takes one integer argument of the given length.
void SkipInteger(va_list& ap, Length len) {
  switch (len) {
    case Length::Long: (void)va_arg(ap, long); break;
    case Length::LongLong: (void)va_arg(ap, long long); break;
    case Length::Max: (void)va_arg(ap, intmax_t); break;
    case Length::Size: (void)va_arg(ap, size_t); break;
    case Length::PtrDiff: (void)va_arg(ap, ptrdiff_t); break;
    default: (void)va_arg(ap, int); break;
  }
}

void SkipDouble(va_list& ap, Length len) {
  if (len == Length::LongDouble)
    (void)va_arg(ap, long double);
  else
    (void)va_arg(ap, double);
}

// Length of a string argument as printed: at most the precision (which also
// means the text need not be terminated).
size_t StringSize(va_list& ap, Length len, bool fPrecision, size_t cchPrecision) {
  if (len == Length::Long) {
    const wchar_t* pwsz = va_arg(ap, const wchar_t*);
    if (!pwsz) return kNullStringSize;
    size_t cch = 0;
    while ((!fPrecision || cch < cchPrecision) && pwsz[cch]) ++cch;
    size_t cb = cch * kWideCharBytes;
    return fPrecision && cb > cchPrecision ? cchPrecision : cb;
  }
  const char* psz = va_arg(ap, const char*);
  if (!psz) return kNullStringSize;
  if (!fPrecision) return std::strlen(psz);
  const void* pEnd = std::memchr(psz, 0, cchPrecision);
  return pEnd ? static_cast<size_t>(static_cast<const char*>(pEnd) - psz) : cchPrecision;
}

// Field width as the estimate reads it: back from the character before the
// conversion letter (over one length modifier h, l or L) to the nearest stop
// character; only a "." there makes the digits before it the width.
bool ReadBackwardWidth(const char* pszFormat, const char* pLetter, size_t* pcchWidth) {
  const char* p = pLetter - 1;
  if (p > pszFormat && (*p == 'h' || *p == 'l' || *p == 'L')) --p;
  while (p > pszFormat && !IsWidthStop(*p)) --p;
  if (*p != '.') return false;
  const char* pDigits = p;
  while (pDigits > pszFormat && IsDigit(pDigits[-1])) --pDigits;
  *pcchWidth = ReadNumber(pDigits);
  return true;
}

}  // namespace

ULONG YmGetSPrintfSize(PCSZ pszFormat, va_list args) {
  YM_GUARD("YmGetSPrintfSize");
  if (!pszFormat) pszFormat = "";
  va_list ap;
  va_copy(ap, args);
  uint64_t ullSum = std::strlen(pszFormat) + 10;
  size_t cchWidth = 0;  // kept from one conversion to the next
  const char* p = std::strchr(pszFormat, '%');
  while (p) {
    const char* q = p + 1;
    while (IsFlag(*q)) ++q;
    if (*q == '*')
      (void)va_arg(ap, int), ++q;
    else
      ReadNumber(q);
    bool fPrecision = false;
    size_t cchPrecision = 0;
    if (*q == '.') {
      ++q;
      fPrecision = true;
      if (*q == '*') {
        int iPrecision = va_arg(ap, int);
        ++q;
        if (iPrecision < 0)
          fPrecision = false;
        else
          cchPrecision = static_cast<size_t>(iPrecision);
      } else {
        cchPrecision = ReadNumber(q);
      }
    }
    Length len = ReadLength(q);
    if (!*q) break;
    size_t cchSize = 0;
    bool fConversion = true;
    switch (*q) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        SkipInteger(ap, len);
        cchSize = kIntegerSize;
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        SkipDouble(ap, len);
        cchSize = kDoubleSize;
        break;
      case 'c':
        (void)va_arg(ap, int);  // int and wint_t alike
        cchSize = len == Length::Long ? kWideCharBytes : kCharSize;
        break;
      case 's':
        cchSize = StringSize(ap, len, fPrecision, cchPrecision);
        break;
      case 'p':
        (void)va_arg(ap, void*);
        cchSize = kPointerSize;
        break;
      case 'n':
        (void)va_arg(ap, void*);
        break;
      default:  // "%%" or no conversion: no argument, nothing counted
        fConversion = false;
        break;
    }
    if (fConversion) {
      ReadBackwardWidth(pszFormat, q, &cchWidth);
      ullSum += (cchWidth > cchSize ? cchWidth : cchSize) + 1;
      ++q;
    } else if (*q == '%') {
      ++q;
    }
    p = std::strchr(q, '%');
  }
  va_end(ap);
  return ullSum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(ullSum);
}
