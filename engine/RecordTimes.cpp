// Start and stop times: waiting for a clock time, the play window.
#include <cmath>

#include "Clock.h"
#include "Record.h"
#include "Trap.h"

namespace {

// Long waits sleep in steps of this many ms on hevStop; the last 3 s before
// the target belong to a timer.
const ULONG WAIT_STEP_MS = 500;
const double TIMER_LEAD_SECONDS = 3.0;

}  // namespace

ULONG CRecord::WaitClock(double dTime, PCSZ pszLabel) {
  YM_GUARD("CRecord::WaitClock");
  ULONG ulHours = 0, ulMinutes = 0, ulSeconds = 0;
  ULONG ulMs = SplitClock(dTime, &ulHours, &ulMinutes, &ulSeconds);
  if (ulHours > 23) ulHours -= 24;
  ShowWaitUntil(pszLabel, ulHours, ulMinutes, ulSeconds + ulMs / 1000.0);
  ResetIfPosted(hevStop);
  if (dTime > 4.0) {
    while (ClockNow() + TIMER_LEAD_SECONDS < dTime) {
      if (DosWaitEventSem(hevStop, WAIT_STEP_MS) == NO_ERROR) return 1;
    }
  }
  double dNow = ClockNow();
  if (dTime > dNow && !fEnded) {
    HTIMER hTimer = 0;
    DosAsyncTimer(static_cast<ULONG>((dTime - dNow) * 1000.0), static_cast<HSEM>(hevStop),
                  &hTimer);
    ShowWaitLeft(dTime - dNow);
  }
  return fEnded;
}

// The timer that WaitClock armed may post hevStop before this wait begins,
// or a little before the target (it counts whole ms from a clock read with
// hundredths). The wait therefore runs to an absolute deadline on the
// monotonic clock; posts before it are taken as early and waited past, and
// only fEnded (set by everyone who ends the run before posting) ends it
// early.
ULONG CRecord::WaitUntil(double dTime) {
  YM_GUARD("CRecord::WaitUntil");
  ULONG ulResult = 1;
  ULONGLONG ullMonotonic = 0;
  double dNow = ClockNowExact(&ullMonotonic);
  if (dTime > dNow) {
    ULONGLONG ullDeadline = ullMonotonic + static_cast<ULONGLONG>((dTime - dNow) * 1e6);
    for (;;) {
      ResetIfPosted(hevStop);
      if (fEnded) break;
      ULONGLONG ullNow = MonotonicMicros();
      if (ullNow >= ullDeadline) break;
      // Whole ms, the last fraction rounded up: the thread may run time
      // critical here, and never waits by spinning.
      ULONGLONG ullLeftMs = (ullDeadline - ullNow + 999) / 1000;
      DosWaitEventSem(hevStop, static_cast<ULONG>(ullLeftMs));
    }
    ulResult = fEnded ? 0 : 1;
  }
  ClearWait();
  return ulResult;
}

void CRecord::SetTimes(double dStart, double dEnd, double dDuration) {
  YM_GUARD("CRecord::SetTimes");
  _qword qwStart = wav.T2B(dStart);
  _qword qwEnd;
  if (dEnd != -1.0)
    qwEnd = wav.T2B(dEnd);
  else if (dDuration == -1.0)
    qwEnd = wav.qwDataSize;
  else
    qwEnd = qwStart + wav.T2B(dDuration);
  wav.qwStartPos = qwStart;
  wav.SetPos(qwStart);
  wav.qwEndPos = qwEnd;
}
