// CMem, the growable block of bytes, and CString, the zero-terminated string
// built on it. Every object registers the release of its memory as a cleanup
// of the thread that created it, so that the memory is released even when
// that thread is ended from outside. The capacity grows in steps of 4096
// bytes, and of 409,600 bytes once the buffer is past 1,000,000 bytes.
#pragma once

#include <cstdarg>
#include <type_traits>

#include "os2cp.h"

namespace ym_format {
// A formatting argument as it travels through "...": 32-bit integers go as
// long and unsigned long, so that "%lu" and "%ld" take a ULONG or a LONG as
// the program's formats write them (and "%u", "%d" still read their value).
template <typename T>
auto Arg(T v) {
  if constexpr (std::is_same_v<T, ULONG>)
    return static_cast<unsigned long>(v);
  else if constexpr (std::is_same_v<T, LONG>)
    return static_cast<long>(v);
  else
    return v;
}
}  // namespace ym_format

class CMem {
 public:
  CMem();
  // A copy holds its own block (as the copy assignment makes it).
  CMem(const CMem& other);
  ~CMem() noexcept(false);  // a killed thread may end here
  // Clear, then a new block of the other's capacity with its bytes in use.
  CMem& operator=(const CMem& other);

  // Grows the length by cb; returns the first of the cb new bytes (not
  // initialised).
  PVOID AddSize(ULONG cb);
  // AddSize and a copy of cb bytes; returns the offset where they were put.
  ULONG Add(const void* pvSource, ULONG cb);
  // Inserts cb bytes at ulOffset and returns ulOffset + cb; an offset beyond
  // the length appends instead and returns the old length.
  ULONG Insert(ULONG ulOffset, const void* pvSource, ULONG cb);
  // Removes cb bytes at ulOffset (at most the bytes up to the end); returns
  // the new length. An offset beyond the length changes nothing and returns 0.
  ULONG Delete(ULONG ulOffset, ULONG cb);
  // Sets the length, growing the capacity in 4096-byte steps where needed;
  // returns the block.
  PVOID SetLength(ULONG cb);
  // Frees the block; length and capacity become 0.
  void Clear();
  // Withdraws the thread cleanup; the memory is then freed only by the
  // destructor.
  void Detach();

  PBYTE Data() const { return pbData; }
  ULONG Length() const { return ulLength; }
  ULONG Capacity() const { return ulCapacity; }
  bool IsValid() const { return pSelf == this; }

  // The fields, in this order.
  CMem* pSelf;        // the object itself; anything else marks it not valid
  ULONG ulCapacity;   // bytes allocated
  PBYTE pbData;       // the block (YmMalloc), null while empty
  ULONG ulLength;     // bytes in use, at most the capacity
  ULONG fRegistered;  // 1 while the cleanup is registered

 protected:
  // Sets the capacity to at least cb bytes (ulCapacity exactly cb when it
  // grows), inside a must-complete section.
  void Reserve(ULONG_PTR cb);

 private:
  static void Release(ULONG fTerminating, ULONG_PTR ulData, ULONG_PTR ulValue);
  void FreeBlock();
};

class CString : public CMem {
 public:
  CString() {}
  // The text with its terminator; null leaves the string empty.
  CString(PCSZ psz);
  CString(const CString& other);
  // Formatted as AssignFormat: CString("%s: %lu", psz, ul), with printf's
  // conversions (see ym_format::Arg for 32-bit integers).
  template <typename T1, typename... T>
  CString(PCSZ pszFormat, T1 arg1, T... args) {
    InitFormat(pszFormat, ym_format::Arg(arg1), ym_format::Arg(args)...);
  }

  CString& operator=(const CString& other);
  // Clear, then the text with its terminator; null only clears.
  CString& operator=(PCSZ psz);

  // Appends cb bytes over a trailing zero byte; a null source or cb 0
  // changes nothing and returns the length. Returns the offset of the bytes.
  ULONG Append(const void* pvSource, ULONG cb);
  // Appends the formatted text over a trailing zero; the length then
  // includes the new terminator. Returns the offset where the text begins.
  ULONG AppendFormat(PCSZ pszFormat, va_list args);
  // Clear, then AppendFormat.
  ULONG AssignFormat(PCSZ pszFormat, va_list args);
  // The same with the arguments in the call.
  template <typename... T>
  ULONG AppendPrintf(PCSZ pszFormat, T... args) {
    return AppendFormatArgs(pszFormat, ym_format::Arg(args)...);
  }
  template <typename... T>
  ULONG AssignPrintf(PCSZ pszFormat, T... args) {
    return AssignFormatArgs(pszFormat, ym_format::Arg(args)...);
  }

  // The text ("" while empty).
  PCSZ Text() const { return pbData && ulLength ? reinterpret_cast<PCSZ>(pbData) : ""; }
  operator PCSZ() const { return Text(); }
  // Characters before the terminator.
  ULONG TextLength() const;

 private:
  void DropTerminator();
  void InitFormat(PCSZ pszFormat, ...);
  ULONG AppendFormatArgs(PCSZ pszFormat, ...);
  ULONG AssignFormatArgs(PCSZ pszFormat, ...);
};
