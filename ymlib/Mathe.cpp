// Date and time arithmetic.
#include "Mathe.h"

#include <cmath>

#include "Trap.h"

namespace {

const ULONG kSecondsPerDay = 86400;
// 64 bits wide because totals in hundredths pass 32 bits after 497 days.
const ULONGLONG kHundredthsPerDay = 8640000ULL;
const ULONG kMaxYear = 65535;  // the year field of a record is 16 bits

}  // namespace

// Year 1900 fails at the 100 test, 2000 passes the 400 test, and year 0 counts as a leap year.
BOOL YmIsLeapYear(ULONG ulYear) {
  YM_GUARD("YmIsLeapYear");
  if (ulYear % 4 != 0) return FALSE;
  if (ulYear % 100 != 0) return TRUE;
  return ulYear % 400 == 0;
}

// Numbers the days from 1 January 1, which is day 0. Earlier months first count 30 days each and
// are then corrected: for 1 March 2000 that is 60 + 1 - 1, and 61 with the day.
ULONG YmGetDays(ULONG ulDay, ULONG ulMonth, ULONG ulYear) {
  YM_GUARD("YmGetDays");
  // Unsigned arithmetic throughout: out-of-range input wraps, as documented.
  ULONG ulDays = 30 * (ulMonth - 1);
  // 31-day months before this one.
  ulDays += ulMonth > 8 ? (ulMonth + 1) / 2 : (ulMonth + 2) / 2 - 1;
  // February's shortfall.
  if (ulMonth > 2) ulDays -= YmIsLeapYear(ulYear) ? 1 : 2;
  ulDays += ulDay;
  if (ulYear > 0) {
    ULONG ulPrev = ulYear - 1;
    // Adds the leap days of the years before this one: 499 - 19 + 4 = 484 for 2000, so 1 March
    // 2000 ends as day 730179.
    ulDays += 365 * ulYear + ulPrev / 4 - ulPrev / 100 + ulPrev / 400;
  }
  return ulDays - 366;
}

ULONG YmGetDayOfMonth(ULONG ulMonth, ULONG ulYear) {
  YM_GUARD("YmGetDayOfMonth");
  switch (ulMonth) {
    case 2:
      return YmIsLeapYear(ulYear) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    default:
      return 0;
  }
}

// Inverse of YmGetDays: takes off whole periods of 400, 100, 4 and 1 years, then whole months. Any
// of the result pointers may be null.
void YmDaysToDate(ULONG ulDays, PULONG pulDay, PULONG pulMonth, PULONG pulYear) {
  YM_GUARD("YmDaysToDate");
  const ULONG kDays400 = 146097, kDays100 = 36524, kDays4 = 1461, kDays1 = 365;
  ULONG ulRest = ulDays;
  ULONG ul400 = ulRest / kDays400;
  ulRest %= kDays400;
  ULONG ul100 = ulRest / kDays100;
  // Four centuries of 36524 days are one day short of 400 years, so day 146096 divides to 4 yet
  // still belongs to year 400.
  if (ul100 == 4) ul100 = 3;  // 31 December of a year divisible by 400
  ulRest -= ul100 * kDays100;
  ULONG ul4 = ulRest / kDays4;
  ulRest %= kDays4;
  ULONG ul1 = ulRest / kDays1;
  if (ul1 == 4) ul1 = 3;  // 31 December of a leap year
  ulRest -= ul1 * kDays1;

  ULONG ulYear = 400 * ul400 + 100 * ul100 + 4 * ul4 + ul1 + 1;
  ULONG ulMonth = 1;
  // ulRest is now the zero-based day of the year, below the year's length, so the loop ends by
  // December. In a leap year 59 leaves 28 after January: 29 February.
  for (;;) {
    ULONG ulLength = YmGetDayOfMonth(ulMonth, ulYear);
    if (ulRest < ulLength) break;
    ulRest -= ulLength;
    ulMonth++;
  }
  if (pulDay) *pulDay = ulRest + 1;
  if (pulMonth) *pulMonth = ulMonth;
  if (pulYear) *pulYear = ulYear;
}

double YmDateTimeToDouble(const DATETIME* pdt) {
  YM_GUARD("YmDateTimeToDouble");
  if (!pdt) return 0.0;
  ULONG ulDays = YmGetDays(pdt->day, pdt->month, pdt->year);
  ULONG ulHours = ulDays * 24 + pdt->hours;
  // Summed in whole hundredths, which a double holds exactly at this size, so only the final
  // division rounds.
  double d = ((static_cast<double>(ulHours) * 60 + pdt->minutes) * 60 + pdt->seconds) * 100 +
             pdt->hundredths;
  return d / 100;
}

APIRET YmDoubleToDateTime(double dValue, PDATETIME pdt) {
  YM_GUARD("YmDoubleToDateTime");
  // Written as a negated comparison so that NaN is refused too.
  if (!pdt || !(dValue >= 0.0)) return ERROR_INVALID_PARAMETER;
  const double dLimit =
      (static_cast<double>(YmGetDays(31, 12, kMaxYear)) + 1) * kSecondsPerDay;
  // Checked before the conversion below, since casting an out-of-range double to an integer is
  // undefined.
  if (dValue >= dLimit) return ERROR_INVALID_PARAMETER;

  // Whole hundredths; rounding undoes the binary fraction of value / 100.
  ULONGLONG ullTotal = static_cast<ULONGLONG>(std::floor(dValue * 100 + 0.5));
  ULONG ulDays = static_cast<ULONG>(ullTotal / kHundredthsPerDay);
  ULONG ulDay = static_cast<ULONG>(ullTotal % kHundredthsPerDay);
  if (ulDays > YmGetDays(31, 12, kMaxYear)) return ERROR_INVALID_PARAMETER;  // rounded up past it

  ULONG ulD, ulM, ulY;
  YmDaysToDate(ulDays, &ulD, &ulM, &ulY);
  pdt->day = static_cast<UCHAR>(ulD);
  pdt->month = static_cast<UCHAR>(ulM);
  pdt->year = static_cast<USHORT>(ulY);
  // Peels the units off from the smallest up: 4530678 gives 78 hundredths, 6 seconds, 35 minutes
  // and 12 hours.
  pdt->hundredths = static_cast<UCHAR>(ulDay % 100);
  ulDay /= 100;
  pdt->seconds = static_cast<UCHAR>(ulDay % 60);
  ulDay /= 60;
  pdt->minutes = static_cast<UCHAR>(ulDay % 60);
  pdt->hours = static_cast<UCHAR>(ulDay / 60);
  // Day 0, 1 January 1, was a Monday.
  pdt->weekday = static_cast<UCHAR>((ulDays + 1) % 7);
  return NO_ERROR;
}

// Halves go upward for both signs: with 0 decimals 2.5 becomes 3 and -2.5 becomes -2.
double YmMathRunden(double dValue, ULONG ulDecimals) {
  YM_GUARD("YmMathRunden");
  double dFactor = std::pow(10.0, static_cast<double>(ulDecimals));
  double y = dValue * dFactor;
  if (dValue > 0) {
    y = (y - std::floor(y) < 0.5) ? std::floor(y) : std::ceil(y);
  } else {
    y = (std::ceil(y) - y > 0.5) ? std::floor(y) : std::ceil(y);
  }
  return y / dFactor;
}

// Leaves the whole quotient in *pdValue and returns the remainder as a whole number: 135 by 60
// gives 2 and 15. Floor keeps the remainder from going negative: -15 gives -1 and 45.
double YmSplitKomma(double* pdValue, USHORT usDivisor) {
  YM_GUARD("YmSplitKomma");
  if (!pdValue || usDivisor == 0) return 0.0;
  double q = *pdValue / usDivisor;
  double dWhole = std::floor(q);
  *pdValue = dWhole;
  return YmMathRunden((q - dWhole) * usDivisor, 0);
}

// Opens no guard by design: a leaf of plain integer arithmetic that cannot
// fault (the display paths call it often).
void YmSplitSeconds(ULONG ulSeconds, PULONG pulHours, PULONG pulMinutes, PULONG pulSeconds) {
  // Hours are not reduced to days: 90061 seconds give 25, 1 and 1.
  if (pulHours) *pulHours = ulSeconds / 3600;
  if (pulMinutes) *pulMinutes = (ulSeconds / 60) % 60;
  if (pulSeconds) *pulSeconds = ulSeconds % 60;
}
