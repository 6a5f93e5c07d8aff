// Binary search for a pointer value in a sorted array of pointers.
#include "FindBinInList.h"

#include "SortSearch.h"
#include "Trap.h"

ULONG _FindBinInList(const PVOID* apList, ULONG ulCount, const void* pv) {
  YM_GUARD("_FindBinInList");
  if (!apList || ulCount == 0) return 0;
  // Addresses compare as unsigned numbers: a difference of two far-apart
  // addresses could overflow and get the wrong sign.
  ULONG_PTR ulKey = reinterpret_cast<ULONG_PTR>(pv);
  return YmBinarySearch(ulCount, [&](ULONG i) -> LONG {
           ULONG_PTR ulElem = reinterpret_cast<ULONG_PTR>(apList[i]);
           return ulKey > ulElem ? 1 : (ulKey < ulElem ? -1 : 0);
         }).ulPos;
}
