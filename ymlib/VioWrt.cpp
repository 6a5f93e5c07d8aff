// Screen writers: format on the stack, write through VioWrtCharStr.
#include "VioWrt.h"

#include <cstdio>
#include <cstring>

#include "SPrintfSize.h"
#include "Trap.h"
#include "os2cp.h"
#include "os2vio.h"

namespace {

// Writes plain or formatted text to the screen, at a position or wrapped into a rectangle. Plain
// text goes straight to Write or FillArea; formatted text first passes through BufferSize, a stack
// buffer and Format. The F forms only collect their arguments for the V forms, which hold the
// must-complete section. No return may stand between entering that section and leaving it.
constexpr ULONG kMaxFormatBuffer = 8192;
constexpr ULONG kBlankPiece = 20;
constexpr char kBlanks[kBlankPiece + 1] = "                    ";

// Must-complete sections around the writes. Leaving one may end a thread
// that was killed meanwhile (the stack unwinds from there), so it is a call
// at the end of each writer, not a destructor.
void EnterMustComplete() {
  ULONG ul;
  DosEnterMustComplete(&ul);
}
void ExitMustComplete() {
  ULONG ul;
  DosExitMustComplete(&ul);
}

// Clamps instead of casting: 65536 becomes 65535, where a plain cast would wrap it to 0 and write
// at the top or left edge.
USHORT ScreenCoordinate(ULONG ul) { return ul > 0xFFFF ? 0xFFFF : static_cast<USHORT>(ul); }

// The screen call counts in 16 bits, so 70000 characters go out as 65535 and then 4465, the column
// moving along. With cch 0 the pointer is not touched and may be null.
void Write(const char* pch, ULONG cch, ULONG ulRow, ULONG ulCol) {
  while (cch) {
    USHORT cb = cch > 0xFFFF ? 0xFFFF : static_cast<USHORT>(cch);
    VioWrtCharStr(const_cast<PCH>(pch), cb, ScreenCoordinate(ulRow), ScreenCoordinate(ulCol), 0);
    pch += cb;
    cch -= cb;
    ulCol += cb;
  }
}

// Buffer size for a format: the estimate rounded up to 4, bounded.
ULONG BufferSize(PCSZ pszFormat, va_list args) {
  ULONG cb = YmGetSPrintfSize(pszFormat, args);
  // An estimate of 13 gives 16. Testing against 8189 first keeps cb + 3 from wrapping for a huge
  // estimate.
  cb = cb > kMaxFormatBuffer - 3 ? kMaxFormatBuffer : (cb + 3) & ~3u;
  return cb;
}

// Formats into the buffer; *pcchFull receives the formatted text's whole
// length, the result the characters that the buffer holds.
ULONG Format(char* pch, ULONG cb, PCSZ pszFormat, va_list args, ULONG* pcchFull) {
  va_list ap;
  // Formatting consumes a va_list, so it works on a copy and leaves the caller's list unread.
  va_copy(ap, args);
  int n = std::vsnprintf(pch, cb, pszFormat, ap);
  va_end(ap);
  if (n < 0) {  // an encoding error: nothing to show
    pch[0] = 0;
    n = 0;
  }
  *pcchFull = static_cast<ULONG>(n);
  // With a 16-byte buffer and a 20-character text the result is 15, the last byte being the
  // terminator, while *pcchFull is 20.
  return static_cast<ULONG>(n) < cb ? static_cast<ULONG>(n) : cb - 1;
}

// With 3 lines of width 10 and 14 characters, the lines get 10 characters, then 4 and 6 blanks,
// then 10 blanks. Once the text is used up k stays 0.
void FillArea(const TextArea& ta, const char* pch, ULONG cch) {
  for (ULONG i = 0; i < ta.ulLines; ++i) {
    ULONG k = cch < ta.ulWidth ? cch : ta.ulWidth;
    if (k) Write(pch, k, ta.ulRow + i, ta.ulCol);
    pch += k;
    cch -= k;
    for (ULONG ulDone = k; ulDone < ta.ulWidth;) {
      ULONG cBlanks = ta.ulWidth - ulDone < kBlankPiece ? ta.ulWidth - ulDone : kBlankPiece;
      Write(kBlanks, cBlanks, ta.ulRow + i, ta.ulCol + ulDone);
      ulDone += cBlanks;
    }
  }
}

}  // namespace

ULONG YmVioWrtCharStr(ULONG ulRow, ULONG ulCol, PCSZ pszText) {
  YM_GUARD("YmVioWrtCharStr");
  EnterMustComplete();
  ULONG cch = pszText ? static_cast<ULONG>(std::strlen(pszText)) : 0;
  Write(pszText, cch, ulRow, ulCol);
  ExitMustComplete();
  return cch;
}

ULONG YmVioWrtCharStrV(ULONG ulRow, ULONG ulCol, PCSZ pszFormat, va_list args) {
  YM_GUARD("YmVioWrtCharStrV");
  if (!pszFormat) return 0;
  EnterMustComplete();
  ULONG cb = BufferSize(pszFormat, args);
  // Stack memory from alloca lasts until this function returns, so the allocation cannot move into
  // a helper.
  char* pch = static_cast<char*>(__builtin_alloca(cb));
  ULONG cchFull;
  ULONG cch = Format(pch, cb, pszFormat, args, &cchFull);
  Write(pch, cch, ulRow, ulCol);
  ExitMustComplete();
  return cch;
}

ULONG YmVioWrtCharStrF(ULONG ulRow, ULONG ulCol, PCSZ pszFormat, ...) {
  va_list ap;
  va_start(ap, pszFormat);
  ULONG ul = YmVioWrtCharStrV(ulRow, ulCol, pszFormat, ap);
  va_end(ap);
  return ul;
}

ULONG YmVioWrtCharStrAt(const TextArea& ta, PCSZ pszText) {
  YM_GUARD("YmVioWrtCharStrAt");
  EnterMustComplete();
  ULONG cch = pszText ? static_cast<ULONG>(std::strlen(pszText)) : 0;
  FillArea(ta, pszText, cch);
  ExitMustComplete();
  return cch;
}

ULONG YmVioWrtCharStrAtV(const TextArea& ta, PCSZ pszFormat, va_list args) {
  YM_GUARD("YmVioWrtCharStrAtV");
  EnterMustComplete();
  ULONG cchFull = 0;
  if (pszFormat) {
    ULONG cb = BufferSize(pszFormat, args);
    char* pch = static_cast<char*>(__builtin_alloca(cb));
    ULONG cch = Format(pch, cb, pszFormat, args, &cchFull);
    FillArea(ta, pch, cch);
  } else {
    FillArea(ta, "", 0);
  }
  ExitMustComplete();
  return cchFull;
}

ULONG YmVioWrtCharStrAtF(const TextArea& ta, PCSZ pszFormat, ...) {
  va_list ap;
  va_start(ap, pszFormat);
  ULONG ul = YmVioWrtCharStrAtV(ta, pszFormat, ap);
  va_end(ap);
  return ul;
}

ULONG YmVioWrtNameAt(const TextArea& ta, PCSZ pszLabel, PCSZ pszName) {
  YM_GUARD("YmVioWrtNameAt");
  EnterMustComplete();
  const ULONG cchLabel = static_cast<ULONG>(std::strlen(pszLabel));
  const ULONG cchShown = cchLabel < ta.ulWidth ? cchLabel : ta.ulWidth;
  // With no lines, the decrement below would wrap to 0xFFFFFFFF and FillArea would run on over
  // billions of rows.
  if (ta.ulLines) {
    const ULONG cchName = static_cast<ULONG>(std::strlen(pszName));
    VioWrtNameStr(const_cast<PCH>(pszLabel), static_cast<USHORT>(cchShown), const_cast<PCH>(pszName),
                  static_cast<USHORT>(cchName > 0xFFFF ? 0xFFFF : cchName), ScreenCoordinate(ta.ulRow),
                  ScreenCoordinate(ta.ulCol), ScreenCoordinate(ta.ulWidth), 0);
    TextArea taRest = ta;
    ++taRest.ulRow;
    --taRest.ulLines;
    FillArea(taRest, "", 0);
  }
  ExitMustComplete();
  return cchLabel;
}
