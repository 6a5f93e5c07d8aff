// How many speed divisors a run holds: the length of CRecord's divisor list.
#pragma once

#include <type_traits>

#include "Record.h"

constexpr ULONG SPEED_DIVISORS = std::extent_v<decltype(CRecord::aulDiv)>;
