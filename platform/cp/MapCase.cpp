// DosMapCase: upper-casing by the tables of code page 850 (the process's
// code page; also for code page 0) and 437. Letters whose capital the code
// page lacks (437: the accented vowels other than Ä É Ö Ü Å; both: ÿ, ß, µ,
// dotless i) stay as they are.
#include "os2cp.h"

#define ERROR_INVALID_CODE_PAGE 470

namespace {

struct Pair {
  UCHAR lower, upper;
};

// The capitals that code pages 437 and 850 share.
constexpr Pair kBoth[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

// The capitals only code page 850 has.
constexpr Pair kOnly850[] = {
    {0x9B, 0x9D},  // ø Ø
    {0xA0, 0xB5},  // á Á
    {0x83, 0xB6},  // â Â
    {0x85, 0xB7},  // à À
    {0xC6, 0xC7},  // ã Ã
    {0x88, 0xD2},  // ê Ê
    {0x89, 0xD3},  // ë Ë
    {0x8A, 0xD4},  // è È
    {0xA1, 0xD6},  // í Í
    {0x8C, 0xD7},  // î Î
    {0x8B, 0xD8},  // ï Ï
    {0x8D, 0xDE},  // ì Ì
    {0xA2, 0xE0},  // ó Ó
    {0x93, 0xE2},  // ô Ô
    {0x95, 0xE3},  // ò Ò
    {0xE4, 0xE5},  // õ Õ
    {0xA3, 0xE9},  // ú Ú
    {0x96, 0xEA},  // û Û
    {0x97, 0xEB},  // ù Ù
    {0xEC, 0xED},  // ý Ý
    {0xD0, 0xD1},  // ð Ð
    {0xE7, 0xE8},  // þ Þ
};

struct Table {
  UCHAR a[256];
  constexpr explicit Table(bool f850) : a() {
    for (int i = 0; i < 256; ++i) a[i] = static_cast<UCHAR>(i >= 'a' && i <= 'z' ? i - 32 : i);
    for (const Pair& p : kBoth) a[p.lower] = p.upper;
    if (f850)
      for (const Pair& p : kOnly850) a[p.lower] = p.upper;
  }
};

constexpr Table k850(true);
constexpr Table k437(false);

}  // namespace

extern "C" APIRET DosMapCase(ULONG cb, PCOUNTRYCODE pcc, PCHAR pch) {
  if (!pch && cb) return ERROR_INVALID_PARAMETER;
  ULONG cp = pcc ? pcc->codepage : 0;
  const Table* pt = cp == 0 || cp == 850 ? &k850 : cp == 437 ? &k437 : nullptr;
  if (!pt) return ERROR_INVALID_CODE_PAGE;
  for (ULONG i = 0; i < cb; ++i) pch[i] = static_cast<CHAR>(pt->a[static_cast<UCHAR>(pch[i])]);
  return NO_ERROR;
}
