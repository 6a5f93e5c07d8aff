// The console view's resampler read-out, and the one console view.
#include "ConsoleView.h"

#include "PanelLayout.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

void CConsoleView::ShowResampler(CRecord& rec, const ResampleReadout& readout) {
  YM_GUARD("CConsoleView::ShowResampler");
  // Without a conversion the previous read-out stays on the screen.
  if (!readout.fConverted) return;
  YmVioWrtCharStr(rec.usPanelRow + panel::ROW_VOLUMES, rec.usPanelCol + panel::COL_RESAMPLER,
                  "% 3ld/% 3ld ", readout.lOutLeft, readout.lSourceLeft);
}

bool ScreenShown() {
  YM_GUARD("ScreenShown");
  ULONG fShown = 1;
  // A failed query counts as shown; only a successful answer of 0 gives false.
  return VioQueryShown(&fShown, 0) != NO_ERROR || fShown != 0;
}

CRecordView& ConsoleView() {
  YM_GUARD("ConsoleView");
  // Built on the first call; every caller shares this one object.
  static CConsoleView view;
  return view;
}
