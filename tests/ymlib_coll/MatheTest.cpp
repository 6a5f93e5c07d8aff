// Date and time arithmetic: day numbers, date-and-time values both ways,
// rounding and splitting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Mathe.h"

namespace {

// Independent day count: whole years, then whole months, then days.
ULONG NaiveDays(ULONG d, ULONG m, ULONG y) {
  // Lengths for a common year; the leap day is added in the month loop.
  static const ULONG kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  ULONG n = 0;
  for (ULONG yy = 1; yy < y; yy++) {
    bool fLeap = (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0;
    n += fLeap ? 366 : 365;
  }
  bool fLeap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  for (ULONG mm = 1; mm < m; mm++) n += kMonth[mm - 1] + (mm == 2 && fLeap ? 1 : 0);
  // Day 1 of year 1 is number 0, hence the - 1. For 1 March 3: 365 + 365 for the years, 31 + 28
  // for the months, 1 - 1 for the day, giving 789.
  return n + d - 1;
}

DATETIME Record(USHORT year, UCHAR month, UCHAR day, UCHAR h = 0, UCHAR mi = 0, UCHAR s = 0,
                UCHAR hs = 0) {
  // Zeroes the fields that are not set below, such as timezone and weekday.
  DATETIME dt{};
  dt.year = year;
  dt.month = month;
  dt.day = day;
  dt.hours = h;
  dt.minutes = mi;
  dt.seconds = s;
  dt.hundredths = hs;
  return dt;
}

struct DaysCase {
  ULONG d, m, y, ulDays;
};

TEST(YmGetDays, KnownDates) {
  const DaysCase cases[] = {
      {1, 1, 1, 0},           {31, 12, 1, 364},       {1, 1, 2, 365},
      {1, 3, 3, 789},         {28, 2, 4, 1153},       {29, 2, 4, 1154},
      {1, 3, 4, 1155},        {1, 1, 5, 1461},        {1, 1, 101, 36524},
      {1, 1, 401, 146097},    {28, 2, 1900, 693653},  {1, 3, 1900, 693654},
      {1, 1, 2000, 730119},   {29, 2, 2000, 730178},  {1, 3, 2000, 730179},
      {31, 12, 2000, 730484}, {1, 3, 2100, 766703},   {28, 2, 2100, 766702},
  };
  for (const DaysCase& c : cases) {
    EXPECT_EQ(YmGetDays(c.d, c.m, c.y), c.ulDays) << c.d << "." << c.m << "." << c.y;
    // Checks the table entry itself, so a wrong expected number can be told from a wrong
    // YmGetDays.
    EXPECT_EQ(NaiveDays(c.d, c.m, c.y), c.ulDays) << "table entry " << c.d << "." << c.m << "." << c.y;
  }
}

TEST(YmGetDays, EveryMonthStartMatchesNaiveCount) {
  // Years around every kind of century and leap year boundary.
  const ULONG years[] = {1, 2, 3, 4, 99, 100, 101, 399, 400, 401, 1582, 1600, 1700, 1899, 1900,
                         1999, 2000, 2001, 2023, 2024, 2100, 2400, 9999};
  for (ULONG y : years)
    for (ULONG m = 1; m <= 12; m++) {
      EXPECT_EQ(YmGetDays(1, m, y), NaiveDays(1, m, y)) << m << "/" << y;
      ULONG ulLast = YmGetDayOfMonth(m, y);
      // The day after a month's last day must be the first of the next month; December rolls over
      // into January of the next year.
      EXPECT_EQ(YmGetDays(ulLast, m, y) + 1,
                m == 12 ? YmGetDays(1, 1, y + 1) : YmGetDays(1, m + 1, y))
          << m << "/" << y;
    }
}

TEST(YmGetDays, LeapRule) {
  EXPECT_TRUE(YmIsLeapYear(4));
  EXPECT_TRUE(YmIsLeapYear(2000));
  EXPECT_TRUE(YmIsLeapYear(2024));
  // Year 0 is divisible by 400 and so counts as a leap year.
  EXPECT_TRUE(YmIsLeapYear(0));
  EXPECT_FALSE(YmIsLeapYear(1));
  EXPECT_FALSE(YmIsLeapYear(1900));
  EXPECT_FALSE(YmIsLeapYear(2100));
  EXPECT_FALSE(YmIsLeapYear(2023));
  EXPECT_EQ(YmGetDayOfMonth(2, 1900), 28u);
  EXPECT_EQ(YmGetDayOfMonth(2, 2000), 29u);
  EXPECT_EQ(YmGetDayOfMonth(4, 2001), 30u);
  EXPECT_EQ(YmGetDayOfMonth(12, 2001), 31u);
  // A month outside 1 to 12 has 0 days, which the range check in the inversion test below relies
  // on.
  EXPECT_EQ(YmGetDayOfMonth(0, 2001), 0u);
  EXPECT_EQ(YmGetDayOfMonth(13, 2001), 0u);
}

TEST(YmDaysToDate, InvertsYmGetDaysOverEightCenturies) {
  // Every day from 1 January 1 to the end of 2800 maps back to its date.
  ULONG ulEnd = YmGetDays(31, 12, 2800);
  for (ULONG n = 0; n <= ulEnd; n++) {
    ULONG d = 0, m = 0, y = 0;
    YmDaysToDate(n, &d, &m, &y);
    // ASSERT rather than EXPECT, since the loop covers over a million days and one fault could
    // otherwise be reported for each of them.
    ASSERT_EQ(YmGetDays(d, m, y), n) << d << "." << m << "." << y;
    ASSERT_GE(d, 1u);
    // The day number alone would not prove the date normal, since 32 January could count the same
    // as 1 February. An invalid month fails here as well, because its length is 0.
    ASSERT_LE(d, YmGetDayOfMonth(m, y));
  }
}

TEST(YmDaysToDate, BoundaryDays) {
  struct {
    ULONG n, d, m, y;
  } cases[] = {
      {0, 1, 1, 1},          {364, 31, 12, 1},         {1460, 31, 12, 4},
      {36523, 31, 12, 100},  {146096, 31, 12, 400},    {693653, 28, 2, 1900},
      {693654, 1, 3, 1900},  {730178, 29, 2, 2000},    {730484, 31, 12, 2000},
  };
  for (const auto& c : cases) {
    ULONG d, m, y;
    YmDaysToDate(c.n, &d, &m, &y);
    EXPECT_EQ(d, c.d) << c.n;
    EXPECT_EQ(m, c.m) << c.n;
    EXPECT_EQ(y, c.y) << c.n;
  }
  YmDaysToDate(5, nullptr, nullptr, nullptr);  // null pointers are skipped
}

TEST(YmDateTimeToDouble, KnownValues) {
  DATETIME dt = Record(2000, 1, 1);
  // 730119 days * 86400 seconds.
  EXPECT_EQ(YmDateTimeToDouble(&dt), 63082281600.0);
  dt = Record(1, 1, 1);
  EXPECT_EQ(YmDateTimeToDouble(&dt), 0.0);
  dt = Record(1, 1, 2, 1, 2, 3, 45);
  // Day 2 contributes one full day, and 01:02:03.45 is 3600 + 120 + 3.45 seconds.
  EXPECT_DOUBLE_EQ(YmDateTimeToDouble(&dt), 86400.0 + 3723.45);
  dt = Record(1999, 12, 31, 23, 59, 59, 99);
  EXPECT_DOUBLE_EQ(YmDateTimeToDouble(&dt), 63082281599.99);
  // Fields that are not part of the value do not change it.
  dt = Record(2000, 1, 1);
  dt.timezone = -60;
  dt.weekday = 3;
  EXPECT_EQ(YmDateTimeToDouble(&dt), 63082281600.0);
  // Null gives the same result as 1 January 1, so a caller cannot tell the two apart by the value.
  EXPECT_EQ(YmDateTimeToDouble(nullptr), 0.0);
}

TEST(YmDoubleToDateTime, RoundTripsRecords) {
  const DATETIME records[] = {
      Record(1, 1, 1),
      Record(1, 12, 31, 23, 59, 59, 99),
      Record(4, 2, 29, 12, 0, 0, 1),
      Record(1900, 2, 28, 23, 59, 59, 99),
      Record(1900, 3, 1),
      Record(2000, 2, 29, 6, 30, 15, 50),
      Record(2038, 1, 19, 3, 14, 7, 0),
      Record(2100, 3, 1, 0, 0, 0, 1),
      Record(65535, 12, 31, 23, 59, 59, 99),
  };
  for (const DATETIME& in : records) {
    DATETIME out{};
    // A marker that shows whether the conversion writes to the timezone.
    out.timezone = 123;
    // Hundredths such as .99 have no exact binary form, so the way back has to round. Even in the
    // year 65535 a double of this size resolves about 0.00024 seconds, far finer than a hundredth.
    ASSERT_EQ(YmDoubleToDateTime(YmDateTimeToDouble(&in), &out), NO_ERROR);
    EXPECT_EQ(ULONG{out.year}, ULONG{in.year});  // packed fields: by value
    EXPECT_EQ(out.month, in.month);
    EXPECT_EQ(out.day, in.day);
    EXPECT_EQ(out.hours, in.hours);
    EXPECT_EQ(out.minutes, in.minutes);
    EXPECT_EQ(out.seconds, in.seconds);
    EXPECT_EQ(out.hundredths, in.hundredths) << ULONG{in.year} << "-" << int(in.month) << "-" << int(in.day);
    EXPECT_EQ(LONG{out.timezone}, 123);  // left alone
  }
}

// The expected values fit (day number + 1) % 7, as day 0 is a Monday. For 1 January 2000: (730119
// + 1) % 7 = 6, a Saturday.
TEST(YmDoubleToDateTime, Weekday) {
  struct {
    DATETIME dt;
    UCHAR weekday;  // 0 = Sunday
  } cases[] = {
      {Record(1, 1, 1), 1},     {Record(2000, 1, 1), 6}, {Record(2000, 2, 29), 2},
      {Record(1900, 1, 1), 1},  {Record(2024, 3, 10), 0},
  };
  for (const auto& c : cases) {
    DATETIME out{};
    ASSERT_EQ(YmDoubleToDateTime(YmDateTimeToDouble(&c.dt), &out), NO_ERROR);
    EXPECT_EQ(out.weekday, c.weekday) << ULONG{c.dt.year};
  }
}

TEST(YmDoubleToDateTime, RejectsBadValues) {
  // Filled with recognisable values, because a refused conversion must leave the record as it was.
  DATETIME out = Record(1234, 5, 6, 7, 8, 9, 10);
  const double bad[] = {-0.01, -1e9, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        (static_cast<double>(YmGetDays(31, 12, 65535)) + 1) * 86400.0,
                        // rounds up to the first hundredth after 31 December 65535
                        (static_cast<double>(YmGetDays(31, 12, 65535)) + 1) * 86400.0 - 0.001};
  for (double d : bad) {
    EXPECT_EQ(YmDoubleToDateTime(d, &out), ERROR_INVALID_PARAMETER) << d;
    EXPECT_EQ(ULONG{out.year}, 1234u);
    EXPECT_EQ(out.hundredths, 10);
  }
  EXPECT_EQ(YmDoubleToDateTime(0.0, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(YmMathRunden, Table) {
  // The rows fit floor(x * 10^n + 0.5) / 10^n, so halves go up towards positive infinity, not away
  // from zero: 2.5 becomes 3, but -2.5 becomes -2 and -0.125 to two places becomes -0.12.
  struct {
    double x;
    ULONG n;
    double r;
  } cases[] = {
      {2.5, 0, 3.0},      {-2.5, 0, -2.0},    {0.5, 0, 1.0},      {-0.5, 0, 0.0},
      {-0.6, 0, -1.0},    {-1.5, 0, -1.0},    {1.4999, 0, 1.0},   {0.0, 0, 0.0},
      {1.005, 2, 1.0},  // 1.005 * 100 is slightly below 100.5
      {1.2345, 3, 1.235}, {2.675, 2, 2.68},   {0.125, 2, 0.13},   {-0.125, 2, -0.12},
      {1.0005, 3, 1.001}, {0.99951, 3, 1.0},  {-3.14159, 3, -3.142}, {7.0, 5, 7.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(YmMathRunden(c.x, c.n), c.r) << c.x << " to " << c.n;
}

TEST(YmMathRunden, NonFiniteValuesPassThrough) {
  EXPECT_TRUE(std::isnan(YmMathRunden(std::numeric_limits<double>::quiet_NaN(), 2)));
  EXPECT_EQ(YmMathRunden(std::numeric_limits<double>::infinity(), 2),
            std::numeric_limits<double>::infinity());
}

TEST(YmSplitKomma, Table) {
  // The quotient is rounded down and left in v, while the rest is rounded to a whole number and
  // returned. For 3725.4 / 60 that is 62 and 5.4, returned as 5. For -3725.4 the quotient is -63,
  // which leaves 54.6, returned as 55.
  struct {
    double v;
    USHORT k;
    double vAfter, r;
  } cases[] = {
      {3725.4, 60, 62.0, 5.0},   {59.6, 60, 0.0, 60.0},  // the remainder may equal the divisor
      {120.0, 60, 2.0, 0.0},     {0.0, 1000, 0.0, 0.0},    {999.0, 1000, 0.0, 999.0},
      {61.0, 60, 1.0, 1.0},      {-3725.4, 60, -63.0, 55.0}, {7.0, 1, 7.0, 0.0},
      {131070.0, 65535, 2.0, 0.0},
  };
  for (const auto& c : cases) {
    // Works on a copy, because the call overwrites its argument and the messages below still need
    // the input.
    double v = c.v;
    EXPECT_DOUBLE_EQ(YmSplitKomma(&v, c.k), c.r) << c.v << " / " << c.k;
    EXPECT_DOUBLE_EQ(v, c.vAfter) << c.v << " / " << c.k;
  }
}

TEST(YmSplitKomma, ChainSplitsAClockValue) {
  // 1 day, 01:01:01.500 in milliseconds, split as the clock display does.
  double x = (86400.0 + 3661.5) * 1000;
  // Each call leaves its quotient in x for the next, so the divisors must run from the smallest
  // unit up: 90061500 ms becomes 90061 s, then 1501 min, then 25 h, then 1 day.
  EXPECT_EQ(YmSplitKomma(&x, 1000), 500.0);
  EXPECT_EQ(YmSplitKomma(&x, 60), 1.0);
  EXPECT_EQ(YmSplitKomma(&x, 60), 1.0);
  EXPECT_EQ(YmSplitKomma(&x, 24), 1.0);
  EXPECT_EQ(x, 1.0);
}

TEST(YmSplitKomma, BadArgumentsChangeNothing) {
  double v = 42.5;
  // A zero divisor returns 0 and leaves the value alone.
  EXPECT_EQ(YmSplitKomma(&v, 0), 0.0);
  EXPECT_EQ(v, 42.5);
  EXPECT_EQ(YmSplitKomma(nullptr, 60), 0.0);
}

TEST(YmSplitSeconds, Table) {
  // Hours are not wrapped at 24: 90061 seconds give 25:01:01. The last row is the largest 32-bit
  // value, 1193046 * 3600 + 28 * 60 + 15.
  struct {
    ULONG s, h, m, sec;
  } cases[] = {
      {0, 0, 0, 0},       {59, 0, 0, 59},     {60, 0, 1, 0},         {3599, 0, 59, 59},
      {3600, 1, 0, 0},    {86399, 23, 59, 59}, {90061, 25, 1, 1},    {0xFFFFFFFF, 1193046, 28, 15},
  };
  for (const auto& c : cases) {
    // Preset to 99, which no row expects, so an output that was not written shows up.
    ULONG h = 99, m = 99, s = 99;
    YmSplitSeconds(c.s, &h, &m, &s);
    EXPECT_EQ(h, c.h) << c.s;
    EXPECT_EQ(m, c.m) << c.s;
    EXPECT_EQ(s, c.sec) << c.s;
  }
}

TEST(YmSplitSeconds, NullPointersAreSkipped) {
  ULONG m = 99;
  // A null output drops its own part alone; the minutes are still 1, without the 25 hours mixed
  // in.
  YmSplitSeconds(90061, nullptr, &m, nullptr);
  EXPECT_EQ(m, 1u);
  ULONG h = 0, s = 0;
  YmSplitSeconds(3723, &h, nullptr, &s);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(s, 3u);
}

}  // namespace
