// The local time's offset from UTC (internal), readable from a signal
// handler.
//
// The offset is computed with localtime_r (not async-signal-safe) at load
// time and on ordinary calls, for a window of one hour ahead, including a
// change of offset (daylight saving) inside that window. Inside a signal
// handler (detected by running on the alternate signal stack) the window's
// answer is used without recomputing; past its end the last known offset is
// used.
#pragma once

#include <cstdint>

namespace cp {

// Seconds east of UTC at time t (seconds since 1970).
int32_t LocalOffsetAt(int64_t t);

// The civil date of a day count since 1970-01-01.
void CivilFromDays(int64_t days, int* pyear, unsigned* pmonth, unsigned* pday);

}  // namespace cp
