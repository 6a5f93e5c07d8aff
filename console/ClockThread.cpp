// ClockThread: every tick the master volume (drawn when it
// changed), the time of day (when its second changed), the device's
// underruns or overruns on the message row (when their count changed) and
// the falling level bars. The
// tick is 100 ms while a bar falls and 200 ms while no bar stands above
// zero. While buffers renew the bars nothing falls, and the ticks keep the
// clock's third-of-a-second grid: the second is drawn as it changes, an
// outside change of the master volume shows within a third of a second, and
// the bars start falling within two ticks after the last buffer. The bars
// fall only while no buffer renews them: a buffer's bars drawn between two
// ticks are the current ones, and a fall drawn over them would only be
// drawn back by the next buffer.
#include "ConsoleView.h"
#include "LevelFresh.h"
#include "PanelFrame.h"
#include "PanelLayout.h"
#include "PanelPlace.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"
#include "XrunText.h"

namespace {

enum : ULONG {
  TICK_MS = 100,
  IDLE_TICK_MS = 200,
  FRESH_TICK_MS = 333,  // a third of a second
  PAST_GRID_MS = 10,    // the clock counts hundredths: woken this much past the grid point
  LEVEL_FALL = 1100,  // a 16-bit bar falls from full scale in about 3 s
  NO_SECOND = 0xFFFFFFFFu,
};

// The underrun/overrun count on the message row when it changed; when
// recording, right of the drive space line that shares the row.
void ShowXruns(CRecord& rec, ULONG& ulShown) {
  YM_GUARD("ShowXruns");
  ULONG cXruns = rec.cXruns.load();
  if (cXruns == ulShown) return;
  ulShown = cXruns;
  TextArea ta = PanelOf(rec).taMessage;
  if (rec.fRecord) {
    ta.ulCol += panel::WIDTH_DRIVE_SPACE + 1;
    ta.ulWidth = panel::WIDTH_MESSAGE - panel::WIDTH_DRIVE_SPACE - 1;
  }
  CHAR szText[XRUN_TEXT_MAX];
  YmVioWrtCharStrAt(ta, FormatXrunText(szText, rec.fRecord, cXruns, rec.ulLostFrames.load(), rec.ulSamplesPerSec,
                                       ta.ulWidth));
}

// The wait to just past the next third of a second of the clock.
ULONG FreshTickMs() {
  YM_GUARD("FreshTickMs");
  DATETIME dt = {};
  DosGetDateTime(&dt);
  const ULONG ulMs = dt.hundredths * 10u;
  const ULONG ulNext = (ulMs / FRESH_TICK_MS + 1) * FRESH_TICK_MS;  // 333, 666 or 999
  return ulNext - ulMs + PAST_GRID_MS;
}

}  // namespace

void ClockThread(CRecord* pRecord) {
  YM_GUARD("ClockThread");
  CRecord& rec = *pRecord;
  ULONG ulShownSecond = NO_SECOND;
  ULONG ulShownXruns = 0;
  ULONG ulTickMs = TICK_MS;
  bool fMasterShown = false;
  ULONG ulShownMaster = 0;
  for (;;) {
    // Without an open device the query answers nothing worth showing.
    if (rec.usDeviceID) rec.ulMasterVolume = rec.GetMasterVolume();
    // Drawn when it differs from what this thread drew last (a key that
    // changes it draws it itself).
    const ULONG ulMaster = rec.ulMasterVolume;
    if (!fMasterShown || ulMaster != ulShownMaster) {
      rec.ChangeMasterVolume(0);
      fMasterShown = true;
      ulShownMaster = ulMaster;
    }
    ShowXruns(rec, ulShownXruns);

    DATETIME dt = {};
    DosGetDateTime(&dt);
    if (dt.seconds != ulShownSecond) {
      ulShownSecond = dt.seconds;
      YmVioWrtCharStr(PanelOf(rec).usPanelRow + panel::ROW_VOLUMES, PanelOf(rec).usPanelCol + panel::COL_CLOCK,
                      "%02lu:%02lu:%02lu", static_cast<ULONG>(dt.hours),
                      static_cast<ULONG>(dt.minutes), static_cast<ULONG>(dt.seconds));
    }

    // Nothing posts the tick event; should something do it, the wait is
    // not to turn into a busy loop.
    if (DosWaitEventSem(rec.hevClockTick, ulTickMs) == NO_ERROR) {
      ULONG ulPosts;
      DosResetEventSem(rec.hevClockTick, &ulPosts);
      DosSleep(ulTickMs);
    }

    if (TakeFreshLevels()) {
      // The buffers draw the bars; they fall once a tick finds none came.
      ulTickMs = FreshTickMs();
      continue;
    }
    bool fStanding = false;
    for (std::atomic<ULONG>& level : rec.aulLevel) {
      const ULONG ulLevel = level;
      level = ulLevel > LEVEL_FALL ? ulLevel - LEVEL_FALL : 0;
      fStanding = fStanding || ulLevel > LEVEL_FALL;
    }
    ulTickMs = fStanding ? TICK_MS : IDLE_TICK_MS;
    if (rec.fShowLevel && rec.fFormatSet && !rec.fEnded) {
      const ULONG cMeter = MeterChannels(rec.ulChannels);
      for (ULONG c = 0; c < PanelOf(rec).ulMeterBars && c < cMeter; ++c)
        Pegel(rec, rec.aulLevel[c], rec.ulFullScale, PanelOf(rec).usMeterRow + c, PanelOf(rec).usPanelCol + 1u);
    }
  }
}
