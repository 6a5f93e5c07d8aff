// Arguments of the program's printf-style calls, as they are handed to the
// C variadic formatter. The program's formats print ULONG values (32-bit)
// with "%lu" and LONG values with "%ld"; on a 64-bit system long is 64 bits
// wide, so every 32-bit integer is passed widened to long: "%lu"/"%ld" then
// read the whole value, and "%u"/"%d" its low half, which holds the same
// value on the little-endian 64-bit ABIs (a 32-bit system passes long as
// int anyway).
#pragma once

#include <type_traits>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
static_assert(sizeof(long) == sizeof(int), "widened format arguments need a little-endian ABI");
#endif

template <class T>
inline auto YmFormatArg(T value) {
  if constexpr (std::is_enum_v<T>) {
    return YmFormatArg(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T> && sizeof(T) == sizeof(int)) {
    if constexpr (std::is_unsigned_v<T>)
      return static_cast<unsigned long>(value);
    else
      return static_cast<long>(value);
  } else {
    return value;
  }
}
