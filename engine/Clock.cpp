// The current date and time as clock values.
#include "Clock.h"

#include "Mathe.h"
#include "Trap.h"
#include "os2cp.h"

double ClockNow() {
  YM_GUARD("ClockNow");
  DATETIME dt = {};
  DosGetDateTime(&dt);
  return YmDateTimeToDouble(&dt);
}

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
