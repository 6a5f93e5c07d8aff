// The view of a run without a panel.
#include "RecordView.h"

namespace {

class CNullRecordView : public CRecordView {
 public:
  void Status(CRecord&) override {}
  void StatusPaced(CRecord&, bool) override {}
  void StatusFinal(CRecord&) override {}
  void Changed(CRecord&, PanelPart) override {}
  void ProcedureLine(PCSZ, ULONG) override {}
  void StartKeyThread(CRecord&) override {}
  void StartMouseThread(CRecord&) override {}
  // StartKeyThread starts nothing here, so Esc is never reported.
  bool EscTyped(CRecord&) override { return false; }
};

}  // namespace

CRecordView& NullRecordView() {
  // Static because CRecord's constructor keeps this address in pView; without state, one object
  // serves all callers.
  static CNullRecordView view;
  return view;
}
