// Clock values: splitting into the time of day, the edge reading, events.
#include <gtest/gtest.h>

#include <cmath>

#include "Clock.h"
#include "Mathe.h"

namespace {

struct SplitCase {
  double dTimeOfDay;
  ULONG ulHours, ulMinutes, ulSeconds, ulMs;
};

TEST(SplitClock, GivesTheTimeOfDayOfAClockValue) {
  DATETIME dt = {};
  dt.day = 5;
  dt.month = 3;
  dt.year = 2024;
  const double dMidnight = YmDateTimeToDouble(&dt);
  const SplitCase aCases[] = {
      {12 * 3600 + 30 * 60 + 5, 12, 30, 5, 0},
      {0.0, 0, 0, 0, 0},
      {23 * 3600 + 59 * 60 + 59.25, 23, 59, 59, 250},
      {3600 + 0.001, 1, 0, 0, 1},
      {7.9996, 0, 0, 7, 1000},  // the milliseconds round up to 1000
      {86400 + 3600, 1, 0, 0, 0},  // the next day
  };
  for (const SplitCase& c : aCases) {
    SCOPED_TRACE(c.dTimeOfDay);
    ULONG ulH = 99, ulM = 99, ulS = 99;
    ULONG ulMs = SplitClock(dMidnight + c.dTimeOfDay, &ulH, &ulM, &ulS);
    EXPECT_EQ(ulH, c.ulHours);
    EXPECT_EQ(ulM, c.ulMinutes);
    EXPECT_EQ(ulS, c.ulSeconds);
    EXPECT_EQ(ulMs, c.ulMs);
  }
}

TEST(ClockNowExact, AgreesWithTheClockAndTheMonotonicClock) {
  ULONGLONG ullMono1 = 0, ullMono2 = 0;
  double d1 = ClockNowExact(&ullMono1);
  DosSleep(120);
  double d2 = ClockNowExact(&ullMono2);
  // Read at the edges of hundredths, both scales measure the same interval.
  double dMono = (ullMono2 - ullMono1) / 1e6;
  EXPECT_NEAR(d2 - d1, dMono, 0.003);
  EXPECT_NEAR(d1, ClockNow(), 0.2);
  // The value lies on a hundredth.
  EXPECT_NEAR(std::round(d1 * 100) / 100, d1, 1e-4);
}

TEST(ResetIfPosted, ResetsOnlyAPostedEvent) {
  HEV hev = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), NO_ERROR);
  ULONG ulCount = 7;
  ResetIfPosted(hev);
  EXPECT_EQ(DosQueryEventSem(hev, &ulCount), NO_ERROR);
  EXPECT_EQ(ulCount, 0u);
  DosPostEventSem(hev);
  DosPostEventSem(hev);
  ResetIfPosted(hev);
  EXPECT_EQ(DosQueryEventSem(hev, &ulCount), NO_ERROR);
  EXPECT_EQ(ulCount, 0u);
  EXPECT_EQ(DosWaitEventSem(hev, SEM_IMMEDIATE_RETURN), static_cast<APIRET>(ERROR_TIMEOUT));
  DosCloseEventSem(hev);
}

}  // namespace
