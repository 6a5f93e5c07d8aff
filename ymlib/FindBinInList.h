// Binary search for a pointer value in an array of pointers sorted by
// address.
#pragma once

#include "os2cp.h"

// The index of an element equal to pv, or where pv would be inserted; 0 for
// a null array or a count of 0. On 10, 20, 30: 20 gives 1, 25 gives 2, 40
// gives 3 and 5 gives 0.
ULONG _FindBinInList(const PVOID* apList, ULONG ulCount, const void* pv);
