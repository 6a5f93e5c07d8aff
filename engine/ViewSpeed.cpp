// The playing speed: rounding, limits, the speed line, and the
// decomposition of the factor into an integer step and up to four divisors,
// so that the resamplers advance on integer counters only.
#include "HighQuality.h"
#include "Mathe.h"
#include "Record.h"
#include "SpeedDivisors.h"
#include "Trap.h"

namespace {

const double SPEED_MAX = 100.0;
const double SPEED_MIN = 0.001;
const ULONG SPEED_SCALE = 1000;  // the speed in thousandths
const ULONG HIGH_SLEW_PER_SECOND = 50;  // the high mode glides to a new speed in 1/50 s

}  // namespace

void CRecord::ViewSpeed(ULONG fMode, double dNewSpeed) {
  YM_GUARD("CRecord::ViewSpeed");
  DosRequestMutexSem(hmtxPos, SEM_INDEFINITE_WAIT);
  dSpeed = YmMathRunden(dNewSpeed, 3);
  fReal = fMode;
  if (dSpeed > SPEED_MAX) dSpeed = SPEED_MAX;
  if (dSpeed < SPEED_MIN) dSpeed = 0;
  ShowSpeed();
  if (pHigh && dSpeed > 0)
    pHigh->SetSpeed(dSpeed, wav.header.ulSamplesPerSec / HIGH_SLEW_PER_SECOND);

  if (dSpeed <= 0) {  // silence: step and divisors keep their values
    DosReleaseMutexSem(hmtxPos);
    return;
  }
  if (dSpeed == 1.0) {
    ulSpeedStep = 1;  // speed 1 copies; the divisors are not used
  } else {
    // Truncation: 1.001 * 1000 is 1000.999..., which gives 1000.
    ULONG ulThousandths = static_cast<ULONG>(dSpeed * SPEED_SCALE);
    ulSpeedStep = ulThousandths / SPEED_SCALE;
    ULONG ulRest = ulThousandths % SPEED_SCALE;
    if (ulRest == 0) {
      aulDiv[0] = 0;
    } else {
      // Each divisor d adds 1/d to the advance per output frame. d is larger
      // than 1000 / rest, so the rest left after it stays at least 1.
      aulDiv[0] = SPEED_SCALE / ulRest + 1;
      ULONG ulLeft = ulRest;
      for (ULONG k = 1; k < SPEED_DIVISORS; k++) {
        ulLeft -= SPEED_SCALE / aulDiv[k - 1];
        aulDiv[k] = SPEED_SCALE / ulLeft + 1;
      }
      for (ULONG k = 1; k < SPEED_DIVISORS; k++)
        if (aulDiv[k] > SPEED_SCALE) aulDiv[k] = 0;
    }
  }
  if (opt.fOsz) ShowMessage(PanelMessage::Divisors);
  DosReleaseMutexSem(hmtxPos);
}
