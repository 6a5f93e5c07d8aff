// DosGetDateTime: the real-time clock with the local offset of TimeZone.h,
// broken down without the C library's time functions, so that it is
// async-signal-safe.
#include <time.h>

#include "TimeZone.h"
#include "os2cp.h"

extern "C" APIRET DosGetDateTime(PDATETIME pdt) {
  if (!pdt) return ERROR_INVALID_PARAMETER;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t utc = ts.tv_sec;
  const int32_t offset = cp::LocalOffsetAt(utc);
  const int64_t local = utc + offset;
  int64_t days = local / 86400, secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int year = 0;
  unsigned month = 0, day = 0;
  cp::CivilFromDays(days, &year, &month, &day);
  pdt->hours = static_cast<UCHAR>(secs / 3600);
  pdt->minutes = static_cast<UCHAR>(secs / 60 % 60);
  pdt->seconds = static_cast<UCHAR>(secs % 60);
  pdt->hundredths = static_cast<UCHAR>(ts.tv_nsec / 10000000);
  pdt->day = static_cast<UCHAR>(day);
  pdt->month = static_cast<UCHAR>(month);
  pdt->year = static_cast<USHORT>(year);
  pdt->timezone = static_cast<SHORT>(-offset / 60);
  // 1970-01-01 was a Thursday (4).
  pdt->weekday = static_cast<UCHAR>(((days % 7) + 7 + 4) % 7);
  return NO_ERROR;
}
