// The one console view, and whether a terminal shows the screen.
#include "ConsoleView.h"

#include "Trap.h"
#include "os2vio.h"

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
