// The console view's Status: the position fields after a key or seek, and
// from the data path (StatusPaced) at most every 50 ms and at the end:
// bytes, elapsed and remaining time, and when playing the progress marker
// (redrawn only when its cell changes, or while it stands on the first).
// The data path's Status shows the screen's changes on the terminal.
#include <cstring>

#include "Clock.h"
#include "ConsoleView.h"
#include "FormatQword.h"
#include "PanelLayout.h"
#include "PlayWindow.h"
#include "PosLock.h"
#include "Record.h"
#include "StatusText.h"
#include "Trap.h"
#include "VioWrt.h"
#include "os2vio.h"

namespace {

void PutMarkCell(ULONG ulRow, ULONG ulCol, UCHAR ch, UCHAR ucAttr) {
  YM_GUARD("PutMarkCell");
  CHAR achCell[1] = {static_cast<CHAR>(ch)};
  BYTE bAttr = ucAttr;
  VioWrtCharStrAtt(achCell, 1, static_cast<USHORT>(ulRow), static_cast<USHORT>(ulCol), &bAttr, 0);
}

// Writes a one-line field as its text padded with blanks to the field's
// width, so that the text output puts it in one call instead of the text
// and then its blanks (the cells end up the same). pszText holds cbText
// bytes; wider fields and fields of several lines are left to the padding
// of the text output.
void WriteField(const TextArea& ta, PSZ pszText, size_t cbText) {
  YM_GUARD("WriteField");
  const size_t cch = std::strlen(pszText);
  if (ta.ulLines == 1 && cch < ta.ulWidth && ta.ulWidth < cbText) {
    std::memset(pszText + cch, ' ', ta.ulWidth - cch);
    pszText[ta.ulWidth] = '\0';
  }
  YmVioWrtCharStrAt(ta, pszText);
}

// A person sees no more than this; the terminal is sent no more often.
const ULONGLONG STATUS_INTERVAL_US = 50000;

}  // namespace

void CConsoleView::StatusPaced(CRecord& rec, bool fLast) {
  YM_GUARD("CConsoleView::StatusPaced");
  if (!fLast && !rec.fScreenSeen) return;  // no one sees it: only the last is drawn
  const ULONGLONG ullNow = MonotonicMicros();
  if (!fLast && ullNow - rec.ullStatusShown < STATUS_INTERVAL_US) return;
  rec.ullStatusShown = ullNow;
  if (rec.fRecord) rec.ShowRingFill();
  Status(rec);
  // The fields of this buffer, its level bars and what other threads wrote
  // since the last time go to the terminal together.
  VioShowBuf(0, 0, 0);
}

void CConsoleView::Status(CRecord& rec) {
  YM_GUARD("CConsoleView::Status");
  // The mixer's thread and the key and mouse threads draw it: the position
  // and the marker cell are read and changed under the position mutex.
  CPosLock lock(rec.hmtxPos);
  // The texts are put together here and written unformatted: this runs
  // after every buffer. They are those of "%s    ", "%s" and "remaining %s".
  // Paused, the position heard (the queue is filled beyond it).
  const _qword qwPos = rec.fPaused && rec.fPausedPosSet ? rec.qwPausedPos : rec.ullBytes;
  CHAR szBytes[YM_QWORD_TEXT_MAX + 1 + 4 + 80];
  FormatQword(szBytes, STATUS_BYTES_WIDTH, qwPos);
  std::strcat(szBytes, "    ");
  WriteField(rec.taBytes, szBytes, sizeof szBytes);

  CHAR szTime[STATUS_TIME_TEXT_MAX + 80];
  FormatStatusTime(szTime, qwPos, rec.ulFrameBytes, rec.ulSamplesPerSec);
  WriteField(rec.taElapsed, szTime, sizeof szTime);

  const _qword qwEnd = rec.wav.qwEndPos;
  if (qwEnd != qwAllOnes) {
    const _qword qwLeft = qwEnd > qwPos ? qwEnd - qwPos : _qword(0u);
    static const CHAR szRemaining[] = "remaining ";
    CHAR szLine[sizeof szRemaining - 1 + STATUS_TIME_TEXT_MAX + 80];
    std::memcpy(szLine, szRemaining, sizeof szRemaining - 1);
    FormatStatusTime(szLine + sizeof szRemaining - 1, qwLeft, rec.ulFrameBytes,
                     rec.ulSamplesPerSec);
    WriteField(rec.taRemaining, szLine, sizeof szLine);
  }

  if (rec.fRecord) return;
  _qword qwStart, qwWindowEnd;
  PlayWindow(rec.wav, &qwStart, &qwWindowEnd);
  const _qword qwCell = ProgressCell(qwPos, qwStart, qwWindowEnd, rec.ulFrameBytes);
  if (qwCell == _qword(rec.ulMarkCell) && qwCell) return;
  const ULONG ulRow = rec.usPanelRow + panel::ROW_PROGRESS;
  const ULONG ulCol = rec.usPanelCol + 1u;
  PutMarkCell(ulRow, ulCol + rec.ulMarkCell, panel::CH_HORIZONTAL, panel::ATTR_GREY);
  rec.ulMarkCell = qwCell > _qword(static_cast<ULONG>(panel::MARK_CELL_LAST))
                   ? static_cast<ULONG>(panel::MARK_CELL_LAST)
                   : qwCell.ulLo;
  PutMarkCell(ulRow, ulCol + rec.ulMarkCell, panel::CH_MARK, panel::ATTR_YELLOW);
}
