// GetCurPos: the status panel is drawn where the cursor stands,
// the screen scrolled up first when it does not fit below (a screen lower
// than the panel gets the parts that fit); the text areas and fixed
// positions are laid out, and the clock and panel threads start. The
// console view keeps the place of each recorder it is attached to.
#include <cstdio>
#include <memory>

#include "ConsoleView.h"
#include "PanelFrame.h"
#include "PanelLayout.h"
#include "Record.h"
#include "Thread.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

enum : ULONG { CLOCK_STACK = 16384, PANEL_STACK = 32768, STDOUT_SETTLE_MS = 50 };

TextArea Area(ULONG ulRow, ULONG ulCol, ULONG ulWidth) {
  YM_GUARD("Area");
  return TextArea{ulRow, ulCol, 1, ulWidth};
}

USHORT Coordinate(ULONG ul) {
  YM_GUARD("Coordinate");
  return ul > 0xFFFF ? 0xFFFF : static_cast<USHORT>(ul);
}

}  // namespace

void GetCurPos(CRecord& rec) {
  YM_GUARD("GetCurPos");
  PanelPlace& place = PanelOf(rec);
  if (rec.fStdout) {  // the recorded samples go out on standard output: start on a new line
    DosSleep(STDOUT_SETTLE_MS);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  VIOMODEINFO vmi = {};
  vmi.cb = sizeof vmi;
  VioGetMode(&vmi, 0);
  USHORT usRow = 0, usCol = 0;
  VioGetCurPos(&usRow, &usCol, 0);
  const ULONG ulScreenRows = vmi.row ? vmi.row : 1;
  const ULONG ulScreenCols = vmi.col;

  const BOOL fPlay = !rec.fRecord;
  const ULONG cMeter = MeterChannels(rec.ulChannels);
  // A screen lower than the panel gets what fits: the bars of the first
  // channels, or no meter (its bars are not drawn then), then no key legend.
  const PanelParts parts = FitPanel(fPlay, rec.fShowLevel, cMeter, ulScreenRows);
  rec.fShowLevel = parts.fMeter;
  place.ulMeterBars = parts.ulMeterBars;
  const ULONG ulHeight = PanelHeight(fPlay, rec.fShowLevel, place.ulMeterBars, parts.fLegend);
  ULONG ulTop = usRow;
  if (ulTop + ulHeight > ulScreenRows) {
    // Scroll the lines above into the scrollback; a screen lower than the
    // panel keeps the panel's top on its first row.
    const ULONG ulLines = ulTop + ulHeight - ulScreenRows;
    const ULONG ulScroll = ulLines < ulTop ? ulLines : ulTop;
    BYTE abCell[2] = {' ', panel::ATTR_GREY};
    if (ulScroll) VioScrollUp(0, 0, 0xFFFF, 0xFFFF, Coordinate(ulScroll), abCell, 0);
    ulTop -= ulScroll;
  }
  // The cursor waits below the panel: one row further down where there is
  // room, else directly under it (never beyond the last row).
  const ULONG ulCursor = ulTop + ulHeight < ulScreenRows ? ulTop + ulHeight : ulScreenRows - 1;
  VioSetCurPos(Coordinate(ulCursor), usCol, 0);

  // A cursor that stands too far right for 80 columns moves the panel left.
  ULONG ulLeft = usCol;
  if (ulScreenCols >= panel::WIDTH && ulLeft + panel::WIDTH > ulScreenCols)
    ulLeft = ulScreenCols - panel::WIDTH;

  const ULONG T = ulTop, L = ulLeft;
  place.usPanelRow = Coordinate(T);
  place.usPanelCol = Coordinate(L);
  place.usPanelWidth = panel::INNER_WIDTH;
  const std::vector<std::string> lines =
      PanelFrameLines(fPlay, rec.fShowLevel, place.ulMeterBars, parts.fLegend);
  for (ULONG i = 0; i < lines.size(); ++i) YmVioWrtCharStr(T + i, L, lines[i].c_str());

  using namespace panel;
  place.taFile = Area(T + ROW_FILE, L + COL_FILE, WIDTH_FILE);
  place.taBytes = Area(T + ROW_POSITION, L + COL_BYTES, WIDTH_BYTES);
  place.taElapsed = Area(T + ROW_POSITION, L + COL_ELAPSED, WIDTH_ELAPSED);
  place.taRemaining = Area(T + ROW_POSITION, L + COL_REMAINING, WIDTH_REMAINING);
  place.taMessage = Area(T + ROW_MESSAGE, L + COL_MESSAGE, WIDTH_MESSAGE);
  place.taDriveSpace = Area(T + ROW_MESSAGE, L + COL_DRIVE_SPACE, WIDTH_DRIVE_SPACE);
  place.taWait1 = Area(T + ROW_MESSAGE, L + COL_WAIT1, WIDTH_WAIT1);
  place.taWait2 = Area(T + ROW_MESSAGE, L + COL_WAIT2, WIDTH_WAIT2);
  place.taSpeed = Area(T + ROW_VOLUMES, L + COL_SPEED, WIDTH_SPEED);
  place.ulMasterVolRow = place.ulVolumeRow = T + ROW_VOLUMES;
  place.ulMasterVolCol = L + COL_MASTER_VOLUME;
  place.ulVolumeCol = L + COL_VOLUME;
  NoteProcedureRow(place.taMessage);
  // Without the meter the end-of-recording note goes to the message line.
  place.usMeterRow = Coordinate(T + (rec.fShowLevel ? ROW_METER : ROW_MESSAGE));

  // Without a terminal nothing the clock and panel threads draw is seen,
  // and nothing else uses what the clock thread keeps up to date; the run's
  // end draws the last status.
  if (rec.fScreenSeen) {
    YmCreateThread(&rec.tidClock, &ClockThread, CLOCK_STACK, &rec);
    YmCreateThread(&rec.tidPanel, &PanelThread, PANEL_STACK, &rec);
  }
}

void CConsoleView::Attach(CRecord& rec) {
  YM_GUARD("CConsoleView::Attach");
  if (!rec.pViewState) rec.pViewState = std::make_shared<PanelPlace>();
}

PanelPlace& PanelOf(const CRecord& rec) {
  // A recorder that no console view was attached to (the engine's own
  // tests draw nothing through the console) gets its place here, once:
  // before its threads start.
  CRecord& r = const_cast<CRecord&>(rec);
  if (!r.pViewState) r.pViewState = std::make_shared<PanelPlace>();
  return *static_cast<PanelPlace*>(r.pViewState.get());
}
