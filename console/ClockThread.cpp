// CRecord::ClockThread: every 100 ms the master volume, the time of day
// (when its second changed) and the falling level bars.
#include "PanelFrame.h"
#include "PanelLayout.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

enum : ULONG {
  TICK_MS = 100,
  LEVEL_FALL = 1100,  // a 16-bit bar falls from full scale in about 3 s
  NO_SECOND = 0xFFFFFFFFu,
};

}  // namespace

void CRecord::ClockThread(CRecord* pRecord) {
  YM_GUARD("CRecord::ClockThread");
  CRecord& rec = *pRecord;
  ULONG ulShownSecond = NO_SECOND;
  for (;;) {
    // Without an open device the query answers nothing worth showing.
    if (rec.usDeviceID) rec.ulMasterVolume = rec.GetMasterVolume();
    rec.ChangeMasterVolume(0);

    DATETIME dt = {};
    DosGetDateTime(&dt);
    if (dt.seconds != ulShownSecond) {
      ulShownSecond = dt.seconds;
      YmVioWrtCharStr(rec.usPanelRow + panel::ROW_VOLUMES, rec.usPanelCol + panel::COL_CLOCK,
                      "%02lu:%02lu:%02lu", static_cast<ULONG>(dt.hours),
                      static_cast<ULONG>(dt.minutes), static_cast<ULONG>(dt.seconds));
    }

    // Nothing posts the tick event; should something do it, the wait is
    // not to turn into a busy loop.
    if (DosWaitEventSem(rec.hevClockTick, TICK_MS) == NO_ERROR) {
      ULONG ulPosts;
      DosResetEventSem(rec.hevClockTick, &ulPosts);
      DosSleep(TICK_MS);
    }

    for (ULONG& ulLevel : rec.aulLevel) ulLevel = ulLevel > LEVEL_FALL ? ulLevel - LEVEL_FALL : 0;
    if (rec.fShowLevel && !rec.fEnded) {
      const ULONG cMeter = MeterChannels(rec.ulChannels);
      for (ULONG c = 0; c < cMeter; ++c)
        rec.Pegel(rec.aulLevel[c], rec.ulFullScale, rec.usMeterRow + c, rec.usPanelCol + 1u);
    }
  }
}
