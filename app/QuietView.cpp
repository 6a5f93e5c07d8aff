// The quiet view: the console's keyboard thread, nothing drawn.
#include "QuietView.h"

#include "ConsoleView.h"

namespace {

class CQuietView : public CConsoleView {
 public:
  void Status(CRecord&) override {}
  void StatusPaced(CRecord&, bool) override {}
  void StatusFinal(CRecord&) override {}
  void Changed(CRecord&, PanelPart) override {}
  void ProcedureLine(PCSZ, ULONG) override {}
  void StartMouseThread(CRecord&) override {}  // no panel to click on
};

}  // namespace

CRecordView& QuietView() {
  static CQuietView view;
  return view;
}
