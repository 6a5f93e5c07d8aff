// The recorder/player's view: set once before the run, and the members
// that store what the panel shows and tell the view.
#include "Clock.h"
#include "PosLock.h"
#include "Record.h"
#include "Trap.h"

void CRecord::SetView(CRecordView* pNewView) {
  YM_GUARD("CRecord::SetView");
  pView = pNewView ? pNewView : &NullRecordView();
  pView->Attach(*this);
}

void CRecord::Status() {
  YM_GUARD("CRecord::Status");
  {
    CPosLock lock(hmtxPos);
    StorePosition();
  }
  pView->Status(*this);
}

// The audio thread: the buffer's numbers only (the position was stored
// under the position mutex); the view's own thread draws them.
void CRecord::StatusPaced(bool fLast) {
  YM_GUARD("CRecord::StatusPaced");
  const ULONGLONG ullNow = MonotonicMicros();
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    if (fRecord) {
      snapshot.ulRingFill = ringBuffer.ulFill;
      snapshot.ulRingSize = ringBuffer.ulSize;
    }
    ++snapshot.ulSeq;
    snapshot.ullStoredUs = ullNow;
  }
  pView->StatusPaced(*this, fLast);
}

void CRecord::StatusFinal() {
  YM_GUARD("CRecord::StatusFinal");
  {
    CPosLock lock(hmtxPos);
    StorePosition();
    std::lock_guard<std::mutex> lockSnapshot(mtxSnapshot);
    snapshot.ulRingFill = ringBuffer.ulFill;
    snapshot.ulRingSize = ringBuffer.ulSize;
  }
  pView->StatusFinal(*this);
}


void CRecord::ShowRingFill() {
  YM_GUARD("CRecord::ShowRingFill");
  {
    std::lock_guard<std::mutex> lock(mtxSnapshot);
    snapshot.ulRingFill = ringBuffer.ulFill;
    snapshot.ulRingSize = ringBuffer.ulSize;
  }
  pView->Changed(*this, PanelPart::RingFill);
}
