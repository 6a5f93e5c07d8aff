// The binary search that the collections share: over indexes 0..count-1 of
// an ordered sequence, with a compare callback that answers the sign of
// (key - element i).
#pragma once

#include "Trap.h"

struct YMSEARCHRESULT {
  BOOL fFound;
  ULONG ulPos;  // index of an equal element, or where the key is to be inserted
};

// Lower bound 0, upper bound count; middle = (lower + upper) / 2; a key
// larger than the middle element moves the lower bound there, otherwise the
// upper bound; the search stops at an equal element or when the middle no
// longer changes. The position is the last middle compared, plus one when the
// key was larger than it.
template <typename Compare>
YMSEARCHRESULT YmBinarySearch(ULONG ulCount, Compare cmp) {
  YM_GUARD("YmBinarySearch");
  YMSEARCHRESULT r = {FALSE, 0};
  if (ulCount == 0) return r;
  ULONG ulLower = 0, ulUpper = ulCount;
  ULONG ulMiddle = ulCount / 2;
  ULONG ulCompared = ulMiddle;
  LONG lLast = 0;
  for (;;) {
    lLast = cmp(ulMiddle);
    ulCompared = ulMiddle;
    if (lLast == 0) {
      r.fFound = TRUE;
      r.ulPos = ulMiddle;
      return r;
    }
    if (lLast > 0)
      ulLower = ulMiddle;
    else
      ulUpper = ulMiddle;
    ULONG ulNext = (ulLower + ulUpper) / 2;
    if (ulNext == ulMiddle) break;
    ulMiddle = ulNext;
  }
  r.ulPos = ulCompared + (lLast > 0 ? 1 : 0);
  return r;
}
