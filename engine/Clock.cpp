// The current date and time as clock values, and the monotonic clock.
#include "Clock.h"

#include "Mathe.h"
#include "Trap.h"

double ClockNow() {
  YM_GUARD("ClockNow");
  DATETIME dt = {};
  DosGetDateTime(&dt);
  return YmDateTimeToDouble(&dt);
}

// Zeroing the four time fields before the conversion leaves only the day part, so the result is a
// multiple of 86400.
double ClockToday() {
  YM_GUARD("ClockToday");
  DATETIME dt = {};
  DosGetDateTime(&dt);
  dt.hours = 0;
  dt.minutes = 0;
  dt.seconds = 0;
  dt.hundredths = 0;
  return YmDateTimeToDouble(&dt);
}

// Works from the smallest unit up, because each split leaves in dValue what the next one divides.
// 3661.25 becomes 3661250 ms, then 250 ms, 1 second, 1 minute and 1 hour.
ULONG SplitClock(double dClock, PULONG pulHours, PULONG pulMinutes, PULONG pulSeconds) {
  YM_GUARD("SplitClock");
  double dValue = dClock * 1000.0;
  ULONG ulMs = static_cast<ULONG>(YmSplitKomma(&dValue, 1000));
  *pulSeconds = static_cast<ULONG>(YmSplitKomma(&dValue, 60));
  *pulMinutes = static_cast<ULONG>(YmSplitKomma(&dValue, 60));
  *pulHours = static_cast<ULONG>(YmSplitKomma(&dValue, 24));
  return ulMs;
}

ULONGLONG MonotonicMicros() {
  YM_GUARD("MonotonicMicros");
  QWORD qw = {};
  DosTmrQueryTime(&qw);
  // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
  return (static_cast<ULONGLONG>(qw.ulHi) << 32) | qw.ulLo;
}

double ClockNowExact(ULONGLONG* pullMonotonic) {
  YM_GUARD("ClockNowExact");
  DATETIME dtFirst = {};
  DosGetDateTime(&dtFirst);
  ULONGLONG ullStart = MonotonicMicros();
  ULONGLONG ullNow = ullStart;
  DATETIME dt = dtFirst;
  // One hundredth is 10 ms; give up after two.
  while (dt.hundredths == dtFirst.hundredths && dt.seconds == dtFirst.seconds &&
         ullNow - ullStart < 20000) {
    // The clock is read before the monotonic timer in each round, so the returned pair belongs
    // together. After 20000 us without a change the last pair is returned.
    DosGetDateTime(&dt);
    ullNow = MonotonicMicros();
  }
  *pullMonotonic = ullNow;
  return YmDateTimeToDouble(&dt);
}

void ResetIfPosted(HEV hev) {
  YM_GUARD("ResetIfPosted");
  ULONG ulCount = 0;
  // A failed query counts as not posted and leaves the event alone.
  if (DosQueryEventSem(hev, &ulCount) == NO_ERROR && ulCount > 0) DosResetEventSem(hev, &ulCount);
}
