// The mouse thread (playing): a click with button 1 on the progress row, or
// a drag along it, seeks to that part of the play window; the console view
// starts it.
#include "ConsoleView.h"
#include "MouseSeek.h"
#include "PanelLayout.h"
#include "PipeNotice.h"
#include "Record.h"
#include "RecordControl.h"
#include "Thread.h"
#include "Trap.h"

namespace {

enum : USHORT { BUTTON1_MOTION = 0x02, BUTTON1_DOWN = 0x04 };
const ULONG MOUSE_THREAD_STACK = 16384;

void MouseThread(CRecord* pRecord) {
  YM_GUARD("MouseThread");
  CRecord& rec = *pRecord;
  // Opened before the thread started; the destructor closes it (which ends
  // the wait) and clears the member, so the thread keeps its own copy.
  const HMOU hMouse = rec.hMouse;
  CRecordControl ctl(rec);
  for (;;) {
    MOUEVENTINFO ev = {};
    USHORT fWait = MOU_WAIT;
    // No mouse, or the mouse was closed: the thread ends.
    if (MouReadEventQue(&ev, &fWait, hMouse) != NO_ERROR) return;
    if (!(ev.fs & (BUTTON1_DOWN | BUTTON1_MOTION))) continue;
    if (ev.row != static_cast<LONG>(PanelOf(rec).usPanelRow + panel::ROW_PROGRESS)) continue;
    ULONG ulCell;
    if (!MouseCell(ev.col, PanelOf(rec).usPanelCol, &ulCell)) continue;
    const ControlResult result = ctl.Seek(SeekTarget::Part(ulCell, panel::SEEK_STEPS));
    if (result == CONTROL_REFUSED_PIPE) ShowPipeNotice(rec);
    if (result == CONTROL_DONE && rec.fPaused) rec.Status();
  }
}

}  // namespace

void CConsoleView::StartMouseThread(CRecord& rec) {
  YM_GUARD("CConsoleView::StartMouseThread");
  YmCreateThread(&rec.tidMouse, MouseThread, MOUSE_THREAD_STACK, &rec);
}
