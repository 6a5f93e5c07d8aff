#include "TimeZone.h"

#include <signal.h>
#include <time.h>

#include <atomic>

namespace cp {

namespace {

constexpr int64_t kWindow = 3600;   // seconds ahead that one computation covers
constexpr int64_t kRefresh = 600;   // recompute when the window began this long ago

// One computed window: offsetBefore holds in [from, change), offsetAfter in
// [change, until). The two slots are written alternately; readers take the
// current one and check its generation around the read.
struct Window {
  std::atomic<uint64_t> gen{0};
  std::atomic<int64_t> from{0}, change{0}, until{0};
  std::atomic<int32_t> offsetBefore{0}, offsetAfter{0};
};

Window g_aWindow[2];
std::atomic<int> g_iCurrent{-1};
std::atomic<bool> g_fComputing{false};
std::atomic<int32_t> g_lastOffset{0};

int32_t OffsetByLibrary(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tm;
  if (!localtime_r(&tt, &tm)) return g_lastOffset.load(std::memory_order_relaxed);
  return static_cast<int32_t>(tm.tm_gmtoff);
}

bool OnAlternateSignalStack() {
  stack_t ss;
  return sigaltstack(nullptr, &ss) == 0 && (ss.ss_flags & SS_ONSTACK);
}

void Compute(int64_t now) {
  bool fExpected = false;
  if (!g_fComputing.compare_exchange_strong(fExpected, true)) return;
  int32_t before = OffsetByLibrary(now), after = OffsetByLibrary(now + kWindow);
  int64_t change = now + kWindow;
  if (before != after) {  // find the second of the change
    int64_t lo = now, hi = now + kWindow;
    while (hi - lo > 1) {
      int64_t mid = lo + (hi - lo) / 2;
      if (OffsetByLibrary(mid) == before) lo = mid;
      else hi = mid;
    }
    change = hi;
  }
  int iCur = g_iCurrent.load(std::memory_order_acquire);
  Window& w = g_aWindow[iCur == 0 ? 1 : 0];
  w.gen.fetch_add(1, std::memory_order_acq_rel);  // odd: being written
  // Release stores paired with the readers' acquire loads: a reader that
  // sees any of these also sees the odd generation before them.
  w.from.store(now, std::memory_order_release);
  w.change.store(change, std::memory_order_release);
  w.until.store(now + kWindow, std::memory_order_release);
  w.offsetBefore.store(before, std::memory_order_release);
  w.offsetAfter.store(after, std::memory_order_release);
  w.gen.fetch_add(1, std::memory_order_release);
  g_iCurrent.store(iCur == 0 ? 1 : 0, std::memory_order_release);
  g_lastOffset.store(before, std::memory_order_relaxed);
  g_fComputing.store(false, std::memory_order_release);
}

// The window's answer for t; false when t lies outside or the window
// changed while it was read.
bool Lookup(int64_t t, int32_t* poffset, int64_t* pfrom) {
  int i = g_iCurrent.load(std::memory_order_acquire);
  if (i < 0) return false;
  const Window& w = g_aWindow[i];
  uint64_t gen = w.gen.load(std::memory_order_acquire);
  if (gen & 1) return false;
  // Acquire loads keep the generation's second read after the fields and
  // make an odd generation written before them visible to it (ThreadSanitizer
  // does not model a fence in their place).
  int64_t from = w.from.load(std::memory_order_acquire);
  int64_t change = w.change.load(std::memory_order_acquire);
  int64_t until = w.until.load(std::memory_order_acquire);
  int32_t offset = t < change ? w.offsetBefore.load(std::memory_order_acquire)
                              : w.offsetAfter.load(std::memory_order_acquire);
  if (w.gen.load(std::memory_order_relaxed) != gen) return false;
  if (t < from || t >= until) return false;
  *poffset = offset;
  *pfrom = from;
  return true;
}

struct InitAtLoad {
  InitAtLoad() {
    tzset();
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    Compute(ts.tv_sec);
  }
} g_initAtLoad;

}  // namespace

int32_t LocalOffsetAt(int64_t t) {
  int32_t offset = 0;
  int64_t from = 0;
  bool fHit = Lookup(t, &offset, &from);
  if (fHit && t - from < kRefresh) return offset;
  if (!OnAlternateSignalStack()) {
    Compute(t);
    if (Lookup(t, &offset, &from)) return offset;
  }
  return fHit ? offset : g_lastOffset.load(std::memory_order_relaxed);
}

// Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
void CivilFromDays(int64_t z, int* pyear, unsigned* pmonth, unsigned* pday) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *pday = doy - (153 * mp + 2) / 5 + 1;
  *pmonth = mp < 10 ? mp + 3 : mp - 9;
  *pyear = static_cast<int>(y + (*pmonth <= 2));
}

}  // namespace cp
