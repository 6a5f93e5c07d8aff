// DosGetDateTime against localtime, in several time zones (with and without
// daylight saving), and the high-resolution timer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "os2cp.h"

namespace {

// Reads DosGetDateTime and localtime for the same second (retrying across a
// second boundary).
// time() reads a coarse clock that lags; the precise one is compared.
time_t Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

void Sample(DATETIME* pdt, struct tm* ptm) {
  for (int i = 0; i < 5; ++i) {
    time_t before = Now();
    ASSERT_EQ(NO_ERROR, DosGetDateTime(pdt));
    time_t after = Now();
    if (before == after) {
      localtime_r(&before, ptm);
      return;
    }
  }
  FAIL() << "clock kept moving";
}

void ExpectMatchesLocaltime() {
  DATETIME dt{};
  struct tm tm{};
  Sample(&dt, &tm);
  EXPECT_EQ(tm.tm_hour, +dt.hours);
  EXPECT_EQ(tm.tm_min, +dt.minutes);
  EXPECT_EQ(tm.tm_sec, +dt.seconds);
  EXPECT_LT(+dt.hundredths, 100);
  EXPECT_EQ(tm.tm_mday, +dt.day);
  EXPECT_EQ(tm.tm_mon + 1, +dt.month);
  EXPECT_EQ(tm.tm_year + 1900, +dt.year);
  EXPECT_EQ(tm.tm_wday, +dt.weekday);
  EXPECT_EQ(-tm.tm_gmtoff / 60, +dt.timezone);
}

// Runs the TimeZoneChild tests of this binary in a child process with TZ
// set, since the layer takes the zone at start-up.
int RunChild(const char* tz) {
  std::string cmd = "CPFILES_TZ_CHILD=1 TZ='" + std::string(tz) +
                    "' /proc/" + std::to_string(getpid()) +
                    "/exe --gtest_filter='TimeZoneChild.*' >/dev/null 2>&1";
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool InChild() { return getenv("CPFILES_TZ_CHILD") != nullptr; }

TEST(DosGetDateTime, MatchesLocaltimeInSeveralZones) {
  ExpectMatchesLocaltime();
  for (const char* tz : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                         "<+0530>-5:30", "<-0930>9:30", "<+14>-14"})
    EXPECT_EQ(0, RunChild(tz)) << tz;
}

TEST(TimeZoneChild, MatchesLocaltime) {
  if (!InChild()) GTEST_SKIP() << "runs in a child process with TZ set";
  ExpectMatchesLocaltime();
}

}  // namespace

namespace cp {
int32_t LocalOffsetAt(int64_t t);  // the layer's cached zone offset
}

namespace {

// Around a daylight-saving change the cached window must switch offsets at
// the very second that localtime does.
TEST(TimeZoneChild, OffsetChangesAtTheSecondOfTheSwitch) {
  if (!InChild()) GTEST_SKIP() << "runs in a child process with TZ set";
  time_t now = time(nullptr);
  struct tm tm{};
  localtime_r(&now, &tm);
  long first = tm.tm_gmtoff;
  // Find the next change of offset within a year by stepping days.
  time_t t = now, change = 0;
  for (int day = 1; day <= 370 && !change; ++day) {
    time_t next = now + day * 86400;
    localtime_r(&next, &tm);
    if (tm.tm_gmtoff != first) {
      time_t lo = t, hi = next;
      while (hi - lo > 1) {
        time_t mid = lo + (hi - lo) / 2;
        localtime_r(&mid, &tm);
        if (tm.tm_gmtoff == first) lo = mid;
        else hi = mid;
      }
      change = hi;
    }
    t = next;
  }
  if (!change) GTEST_SKIP() << "zone without changes";
  for (time_t s : {change - 1800, change - 1, change, change + 1, change + 1700}) {
    localtime_r(&s, &tm);
    EXPECT_EQ(tm.tm_gmtoff, cp::LocalOffsetAt(s)) << s - change;
  }
}

TEST(DosGetDateTime, TimezoneIsMinutesWestAsSigned16Bit) {
  DATETIME dt{};
  ASSERT_EQ(NO_ERROR, DosGetDateTime(&dt));
  time_t now = time(nullptr);
  struct tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(static_cast<SHORT>(-tm.tm_gmtoff / 60), +dt.timezone);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosGetDateTime(nullptr));
}

TEST(DosTmrQuery, MicrosecondsOfTheMonotonicClock) {
  ULONG freq = 0;
  ASSERT_EQ(NO_ERROR, DosTmrQueryFreq(&freq));
  EXPECT_EQ(1000000u, freq);
  QWORD a{}, b{};
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ASSERT_EQ(NO_ERROR, DosTmrQueryTime(&a));
  struct timespec sleep = {0, 20 * 1000 * 1000};
  nanosleep(&sleep, nullptr);
  ASSERT_EQ(NO_ERROR, DosTmrQueryTime(&b));
  unsigned long long ua = (static_cast<unsigned long long>(a.ulHi) << 32) | a.ulLo;
  unsigned long long ub = (static_cast<unsigned long long>(b.ulHi) << 32) | b.ulLo;
  unsigned long long us = static_cast<unsigned long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
  EXPECT_GE(ua, us);
  EXPECT_LT(ua - us, 1000000ull);
  EXPECT_GE(ub - ua, 20000ull);
  EXPECT_LT(ub - ua, 2000000ull);
}

}  // namespace
