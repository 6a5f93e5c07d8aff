// Clock values: seconds on one continuous scale, days since 1 January of the
// year 1 times 86400 plus the time of day, hundredths as the fraction.
#pragma once

// The current local date and time.
double ClockNow();
// Today at 00:00:00.00.
double ClockToday();
