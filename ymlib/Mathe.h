// Date and time arithmetic: calendar dates and clock times as plain numbers
// and back, durations split into hours, minutes and seconds, decimal rounding.
//
// Day number: days since 1 January of the year 1 (day 0), with the Gregorian
// leap rule applied to every year. 1 January 2000 is day 730119.
// Date-and-time value: seconds since 1 January 1, 00:00:00, as a double whose
// fraction carries the hundredths. 1 January 2000 is 63082281600.0.
#pragma once

#include "os2cp.h"

// Whether a year is a leap year: divisible by 4, and by 400 when by 100.
BOOL YmIsLeapYear(ULONG ulYear);

// Day number of a date. Day and month are not range-checked; a year of 0
// gives the (wrapped) negative count of days before 1 January 1.
ULONG YmGetDays(ULONG ulDay, ULONG ulMonth, ULONG ulYear);

// Days of a month (February by the leap rule); 0 for a month outside 1..12.
ULONG YmGetDayOfMonth(ULONG ulMonth, ULONG ulYear);

// Day, month and year of a day number (each pointer may be null).
void YmDaysToDate(ULONG ulDays, PULONG pulDay, PULONG pulMonth, PULONG pulYear);

// Seconds since 1 January 1 of a date-and-time record.
double YmDateTimeToDouble(const DATETIME* pdt);

// Fills a record from a date-and-time value: date, time of day with
// hundredths and weekday (0 = Sunday); the time zone field is left as it is.
// ERROR_INVALID_PARAMETER (record untouched) for a null record, a value that
// is negative, not a number, or beyond the year 65535.
APIRET YmDoubleToDateTime(double dValue, PDATETIME pdt);

// Divides *pdValue by usDivisor: *pdValue becomes the whole quotient, the
// result is the remainder rounded to a whole number (it may equal the
// divisor: 59.6 / 60 leaves 0 and returns 60). A null pointer or a divisor
// of 0 returns 0 and changes nothing.
double YmSplitKomma(double* pdValue, USHORT usDivisor);

// Rounds to ulDecimals decimals; halves go up, toward plus infinity
// (2.5 -> 3, -2.5 -> -2). Works on the double product x * 10^n, so
// 1.005 to 2 decimals is 1.0.
double YmMathRunden(double dValue, ULONG ulDecimals);

// Hours (not limited to 24), minutes and seconds of a number of seconds;
// each pointer may be null.
void YmSplitSeconds(ULONG ulSeconds, PULONG pulHours, PULONG pulMinutes, PULONG pulSeconds);
