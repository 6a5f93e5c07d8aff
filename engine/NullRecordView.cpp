// The view of a run without a panel.
#include "RecordView.h"

namespace {

class CNullRecordView : public CRecordView {
 public:
  void Status(CRecord&) override {}
  void StatusPaced(CRecord&, bool) override {}
  void Pegel(CRecord&, ULONG, ULONG, ULONG, ULONG) override {}
  void ShowResampler(CRecord&, const ResampleReadout&) override {}
  void StartKeyThread(CRecord&) override {}
  void StartMouseThread(CRecord&) override {}
  bool EscTyped(CRecord&) override { return false; }
};

}  // namespace

CRecordView& NullRecordView() {
  static CNullRecordView view;
  return view;
}
