// CString: a CMem whose bytes in use end with the terminating zero.
#include <cstdio>
#include <cstring>

#include "Mem.h"
#include "MustComplete.h"
#include "SPrintfSize.h"
#include "Trap.h"

// Builds text on CMem's growing buffer, where ulLength counts the terminating zero as well.
// Appending first takes that zero off, so new text joins directly onto the old. The formatting
// calls all end in AppendFormat, which sizes the room by an estimate, formats, and then sets the
// exact length.
CString::CString(PCSZ psz) {
  YM_GUARD("CString::CString( PSZ )");
  *this = psz;
}

CString::CString(const CString& other) : CMem() {
  YM_GUARD("CString::CString( CString& )");
  if (other.ulLength) Add(other.pbData, other.ulLength);
}

void CString::InitFormat(PCSZ pszFormat, ...) {
  YM_GUARD("CString::InitFormat");
  va_list args;
  va_start(args, pszFormat);
  AssignFormat(pszFormat, args);
  va_end(args);
}

CString& CString::operator=(const CString& other) {
  YM_GUARD("CString::operator=( CString& )");
  CMem::operator=(other);
  return *this;
}

CString& CString::operator=(PCSZ psz) {
  YM_GUARD("CString::operator=( PSZ )");
  Clear();
  // The + 1 copies the zero along with the text; a null psz leaves the string cleared.
  if (psz) Append(psz, static_cast<ULONG>(std::strlen(psz)) + 1);
  return *this;
}

void CString::DropTerminator() {
  // Takes off one zero at most: "ab" held as 3 bytes drops to 2.
  if (ulLength && pbData[ulLength - 1] == 0) --ulLength;
}

// Counts up to the first zero, so bytes behind an embedded zero are left out; without a zero, all
// bytes in use count.
ULONG CString::TextLength() const {
  YM_GUARD("CString::TextLength");
  if (!pbData) return 0;
  const void* pvZero = std::memchr(pbData, 0, ulLength);
  return pvZero ? static_cast<ULONG>(static_cast<const BYTE*>(pvZero) - pbData) : ulLength;
}

// Adds no zero of its own: a caller that wants one counts it in cb.
ULONG CString::Append(const void* pvSource, ULONG cb) {
  YM_GUARD("CString::Append");
  if (!pvSource || !cb) return ulLength;
  DropTerminator();
  return Add(pvSource, cb);
}

ULONG CString::AppendFormat(PCSZ pszFormat, va_list args) {
  YM_GUARD("CString::AppendFormat");
  CYmMustComplete mustComplete;
  if (!pszFormat) pszFormat = "";
  DropTerminator();
  const ULONG ulOffset = ulLength;
  const ULONG cbEstimate = YmGetSPrintfSize(pszFormat, args);
  char* pchTarget = static_cast<char*>(AddSize(cbEstimate));
  // Formatting uses up a va_list, so each pass gets a copy and args stays usable for the second.
  va_list argsFormat;
  va_copy(argsFormat, args);
  int cch = std::vsnprintf(pchTarget, cbEstimate, pszFormat, argsFormat);
  va_end(argsFormat);
  if (cch < 0) {  // a format the runtime rejects: no text
    cch = 0;
    pchTarget[0] = 0;
  } else if (static_cast<ULONG>(cch) >= cbEstimate) {
    // The estimate fell short (a field width without precision): make room
    // for the whole text and format again.
    ulLength = ulOffset;
    // The pointer is fetched anew, since growing may move the buffer.
    pchTarget = static_cast<char*>(AddSize(static_cast<ULONG>(cch) + 1));
    va_copy(argsFormat, args);
    std::vsnprintf(pchTarget, static_cast<size_t>(cch) + 1, pszFormat, argsFormat);
    va_end(argsFormat);
  }
  // Cuts off the estimate's surplus: 5 characters appended at offset 3 give length 9, zero
  // included.
  ulLength = ulOffset + static_cast<ULONG>(cch) + 1;
  return ulOffset;
}

ULONG CString::AssignFormat(PCSZ pszFormat, va_list args) {
  YM_GUARD("CString::AssignFormat");
  CYmMustComplete mustComplete;
  Clear();
  return AppendFormat(pszFormat, args);
}

ULONG CString::AppendFormatArgs(PCSZ pszFormat, ...) {
  YM_GUARD("CString::AppendFormatArgs");
  va_list args;
  va_start(args, pszFormat);
  const ULONG ulOffset = AppendFormat(pszFormat, args);
  va_end(args);
  return ulOffset;
}

ULONG CString::AssignFormatArgs(PCSZ pszFormat, ...) {
  YM_GUARD("CString::AssignFormatArgs");
  va_list args;
  va_start(args, pszFormat);
  const ULONG ulOffset = AssignFormat(pszFormat, args);
  va_end(args);
  return ulOffset;
}
