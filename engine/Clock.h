// Clock values: seconds on one continuous scale, days since 1 January of the
// year 1 times 86400 plus the time of day, hundredths as the fraction.
// -1.0 stands for a time that was not given.
#pragma once

#include "os2cp.h"

// The current local date and time.
double ClockNow();
// Today at 00:00:00.00.
double ClockToday();
// Splits a clock value into the time of day: *pulHours (0 to 24; a value
// whose hour part rounds up to 24 gives 24), *pulMinutes, *pulSeconds;
// returns the milliseconds (0 to 1000, rounded).
ULONG SplitClock(double dClock, PULONG pulHours, PULONG pulMinutes, PULONG pulSeconds);

// The monotonic clock in microseconds (DosTmrQueryTime).
ULONGLONG MonotonicMicros();
// The current clock value read at the moment its hundredths change, and the
// monotonic time of that moment: the two scales then agree to well below a
// hundredth. Spins for at most about 20 ms.
double ClockNowExact(ULONGLONG* pullMonotonic);

// Resets the event only when it is posted.
void ResetIfPosted(HEV hev);
