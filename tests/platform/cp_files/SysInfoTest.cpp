// DosQuerySysInfo: the values of indexes 1 to 23 and the buffer rules.
#include <gtest/gtest.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include "os2cp.h"

namespace {

TEST(DosQuerySysInfo, AllValues) {
  ULONG a[23] = {};
  struct timespec boot, real;
  // Both clocks are read before the call, so the values answered may be equal or slightly later
  // but not earlier.
  clock_gettime(CLOCK_BOOTTIME, &boot);
  clock_gettime(CLOCK_REALTIME, &real);
  ASSERT_EQ(NO_ERROR, DosQuerySysInfo(1, 23, a, sizeof a));
  // Indexes start at 1, so index i lies in a[i - 1].
  auto v = [&](ULONG i) { return a[i - 1]; };
  EXPECT_EQ(260u, v(QSV_MAX_PATH_LENGTH));
  EXPECT_EQ(3u, v(QSV_BOOT_DRIVE));
  EXPECT_EQ(static_cast<ULONG>(sysconf(_SC_PAGESIZE)), v(QSV_PAGE_SIZE));
  EXPECT_EQ(20u, v(QSV_VERSION_MAJOR));
  EXPECT_EQ(45u, v(QSV_VERSION_MINOR));
  // The count is cut to 32 bits and wraps after about 49.7 days. The unsigned difference below
  // stays right across the wrap, and an answer earlier than msBoot would become a huge number and
  // fail.
  ULONG msBoot = static_cast<ULONG>(boot.tv_sec * 1000 + boot.tv_nsec / 1000000);
  EXPECT_LT(v(QSV_MS_COUNT) - msBoot, 1000u);
  EXPECT_LE(static_cast<ULONG>(real.tv_sec), v(QSV_TIME_LOW));
  EXPECT_LT(v(QSV_TIME_LOW) - static_cast<ULONG>(real.tv_sec), 2u);
  EXPECT_EQ(static_cast<ULONG>(static_cast<unsigned long long>(real.tv_sec) >> 32), v(QSV_TIME_HIGH));
  struct sysinfo si;
  ASSERT_EQ(0, sysinfo(&si));
  unsigned long long total = static_cast<unsigned long long>(si.totalram) * si.mem_unit;
  // Memory beyond 32 bits is answered as the largest value: 8 GiB gives 0xFFFFFFFF, not the 0 that
  // cutting off the high bits would leave.
  EXPECT_EQ(total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(total), v(QSV_TOTPHYSMEM));
  EXPECT_GT(v(QSV_TOTAVAILMEM), 0u);
  EXPECT_LE(v(QSV_TOTRESMEM), v(QSV_TOTPHYSMEM));
  EXPECT_EQ(10u, v(QSV_TIMER_INTERVAL));
  EXPECT_EQ(255u, v(QSV_MAX_COMP_LENGTH));
}

TEST(DosQuerySysInfo, MillisecondCounterAdvances) {
  ULONG a = 0, b = 0;
  ASSERT_EQ(NO_ERROR, DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &a, sizeof a));
  usleep(30000);
  ASSERT_EQ(NO_ERROR, DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &b, sizeof b));
  // One millisecond of slack below the sleep of 30; the wide upper bound allows for a busy
  // machine.
  EXPECT_GE(b - a, 29u);
  EXPECT_LT(b - a, 2000u);
}

TEST(DosQuerySysInfo, RangesAndBuffers) {
  ULONG a[23] = {};
  struct Case {
    // cb is in bytes, four for each value: 1 to 23 needs 92, so 91 is too small, and 10 to 12
    // needs exactly 12.
    ULONG first, last, cb;
    APIRET rc;
  } cases[] = {
      {0, 1, sizeof a, ERROR_INVALID_PARAMETER},
      {1, 24, sizeof a, ERROR_INVALID_PARAMETER},
      {5, 4, sizeof a, ERROR_INVALID_PARAMETER},
      {1, 23, 91, ERROR_BUFFER_OVERFLOW},
      {10, 12, 11, ERROR_BUFFER_OVERFLOW},
      {10, 12, 12, NO_ERROR},
      {23, 23, 4, NO_ERROR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rc, DosQuerySysInfo(c.first, c.last, a, c.cb)) << c.first << ".." << c.last;
  // The loop's cases share the buffer, so it is filled afresh before its contents are checked.
  ASSERT_EQ(NO_ERROR, DosQuerySysInfo(10, 12, a, 12));
  // a[0] holds index 10 and a[1] index 11, the major version, 20 as in AllValues.
  EXPECT_EQ(20u, a[1]);  // a range starts with its first index
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQuerySysInfo(1, 1, nullptr, 4));
}

}  // namespace
