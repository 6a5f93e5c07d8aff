// CRecord::MouseThread (playing): a click with button 1 on the progress
// row, or a drag along it, seeks to that part of the playing range; the
// console view starts it.
#include "ConsoleView.h"
#include "MouseSeek.h"
#include "PipeNotice.h"
#include "SeekHeard.h"
#include "PanelLayout.h"
#include "PlayWindow.h"
#include "PosLock.h"
#include "Record.h"
#include "Thread.h"
#include "Trap.h"

namespace {

enum : USHORT { BUTTON1_MOTION = 0x02, BUTTON1_DOWN = 0x04 };
const ULONG MOUSE_THREAD_STACK = 16384;

}  // namespace

void CConsoleView::StartMouseThread(CRecord& rec) {
  YM_GUARD("CConsoleView::StartMouseThread");
  YmCreateThread(&rec.tidMouse, CRecord::MouseThread, MOUSE_THREAD_STACK, &rec);
}

void CRecord::MouseThread(CRecord* pRecord) {
  YM_GUARD("CRecord::MouseThread");
  CRecord& rec = *pRecord;
  // Opened before the thread started; the destructor closes it (which ends
  // the wait) and clears the member, so the thread keeps its own copy.
  const HMOU hMouse = rec.hMouse;
  for (;;) {
    MOUEVENTINFO ev = {};
    USHORT fWait = MOU_WAIT;
    // No mouse, or the mouse was closed: the thread ends.
    if (MouReadEventQue(&ev, &fWait, hMouse) != NO_ERROR) return;
    rec.ulMouseState = ev.fs;
    if (!(ev.fs & (BUTTON1_DOWN | BUTTON1_MOTION))) continue;
    if (ev.row != static_cast<LONG>(PanelOf(rec).usPanelRow + panel::ROW_PROGRESS)) continue;
    ULONG ulCell;
    if (!MouseCell(ev.col, PanelOf(rec).usPanelCol, &ulCell)) continue;
    if (RefusedOnPipe(rec)) continue;
    rec.fInteractive = 1;
    DropBeforeSeek(rec);
    {
      CPosLock lock(rec.hmtxPos);
      _qword qwStart, qwEnd;
      PlayWindow(rec.wav, &qwStart, &qwEnd);
      rec.wav.SetPos(MouseSeekTarget(ulCell, qwStart, qwEnd, rec.wav.BlockAlign()));
      if (rec.fPaused) rec.ullBytes = rec.wav.GetBytePos();
    }
    RefillAfterSeek(rec);
    if (rec.fPaused) rec.Status();
  }
}
