// 16-bit samples with their bytes swapped in place: the record path's
// little-endian samples most significant byte first, as standard output
// gets them.
#pragma once

#include "os2def.h"

// Swaps the two bytes of each whole 16-bit sample of the cb bytes at pb; an
// odd last byte stays.
void SwapSampleBytes(PBYTE pb, ULONG cb);
