// How many speed divisors a run holds: the length of the divisor list that
// ViewSpeed computes and the resampler takes (CRecord::aulDiv).
#pragma once

#include "os2def.h"

constexpr ULONG SPEED_DIVISORS = 4;
