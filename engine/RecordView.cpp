// The recorder/player's view: set once before the run, and the drawing
// members that hand their work to it.
#include "Record.h"
#include "Trap.h"

void CRecord::SetView(CRecordView* pNewView) {
  YM_GUARD("CRecord::SetView");
  pView = pNewView ? pNewView : &NullRecordView();
}

void CRecord::Status() {
  YM_GUARD("CRecord::Status");
  pView->Status(*this);
}

void CRecord::StatusPaced(bool fLast) {
  YM_GUARD("CRecord::StatusPaced");
  pView->StatusPaced(*this, fLast);
}

void CRecord::Pegel(ULONG ulLevel, ULONG ulFull, ULONG ulRow, ULONG ulCol) {
  YM_GUARD("CRecord::Pegel");
  pView->Pegel(*this, ulLevel, ulFull, ulRow, ulCol);
}
