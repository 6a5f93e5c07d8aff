// Text comparison with or without case, and text copies.
#pragma once

#include "os2cp.h"

// Compares two texts, each ending at its own terminator character or at a
// zero byte, whichever comes first. Bytes compare as unsigned values; unless
// fExact is set, a differing pair is folded through DosMapCase (current
// country and code page) first, so "con" equals "CON" and an umlaut of code
// page 850 equals its capital. Result: 0 when equal; otherwise the
// difference of the first differing (mapped) pair, or 1 / -1 when one text
// is a prefix of the other (the longer one is greater). Null counts as empty.
LONG YmStrCmp(PCSZ pszFirst, CHAR chTermFirst, PCSZ pszSecond, CHAR chTermSecond, ULONG fExact);

// Copies a zero-terminated text with its zero byte; returns the number of
// bytes copied (length + 1). A null source copies an empty text; a null
// destination copies nothing and returns 0.
ULONG YmStrCpy(PSZ pszDest, PCSZ pszSource);

// Copies min(cbDest, cbSource) bytes and returns that count (0 when either
// pointer is null). The ranges may overlap.
ULONG YmMemCpy(PVOID pDest, ULONG cbDest, const void* pSource, ULONG cbSource);

// Copies min(cbDest - 1, cbSource) bytes and a zero byte after them; returns
// the number of bytes before the zero. Writes nothing for cbDest 0 or null
// pointers (result 0).
ULONG YmStrNCpy(PSZ pszDest, ULONG cbDest, PCSZ pszSource, ULONG cbSource);
