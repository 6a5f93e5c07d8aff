// The console view's drawing of the snapshot: the position fields after a
// key or seek (Status), the panel thread's paced status at most every 50 ms
// and the run's last (StatusFinal): bytes, elapsed and remaining time, and
// when playing the progress marker (redrawn only when its cell changes, or
// while it stands on the first); recording, the ring's line; the level bars
// and the resampler's read-out of the buffers since the last draw.
#include <cstring>
#include <mutex>

#include "ConsoleView.h"
#include "FormatQword.h"
#include "PanelLayout.h"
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

// One drawer of the panel's snapshot parts at a time (the panel thread, the
// key and mouse threads, the run's end): the one that took the newest
// snapshot draws last. There is one recorder at a time.
// A person sees no more than this; the terminal is sent no more often.
const ULONGLONG STATUS_INTERVAL_US = 50000;

}  // namespace

std::mutex g_mtxDraw;

void DrawRingFill(const CRecord& rec, const RecordSnapshot& snap) {
  YM_GUARD("DrawRingFill");
  CHAR szFill[YM_QWORD_TEXT_MAX + 1];
  CHAR szFree[YM_QWORD_TEXT_MAX + 1];
  const ULONG ulFree = snap.ulRingSize > snap.ulRingFill ? snap.ulRingSize - snap.ulRingFill : 0;
  YmVioWrtCharStr(PanelOf(rec).usPanelRow + panel::ROW_VOLUMES, PanelOf(rec).usPanelCol + panel::COL_RING,
                  "buf. % 10s / % 10s", FormatQword(szFill, 0, _qword(snap.ulRingFill)),
                  FormatQword(szFree, 0, _qword(ulFree)));
}

namespace {

// The position fields of the snapshot: bytes, elapsed and remaining time,
// and when playing the progress marker. The texts are put together here and
// written unformatted: this runs for every buffer drawn. They are those of
// "%s    ", "%s" and "remaining %s".
void DrawPosition(CRecord& rec, const RecordSnapshot& snap) {
  YM_GUARD("DrawPosition");
  const _qword qwPos = snap.qwPos;
  CHAR szBytes[YM_QWORD_TEXT_MAX + 1 + 4 + 80];
  FormatQword(szBytes, STATUS_BYTES_WIDTH, qwPos);
  std::strcat(szBytes, "    ");
  WriteField(PanelOf(rec).taBytes, szBytes, sizeof szBytes);

  CHAR szTime[STATUS_TIME_TEXT_MAX + 80];
  FormatStatusTime(szTime, qwPos, snap.ulFrameBytes, snap.ulSamplesPerSec);
  WriteField(PanelOf(rec).taElapsed, szTime, sizeof szTime);

  const _qword qwEnd = snap.qwEnd;
  if (qwEnd != qwAllOnes) {
    const _qword qwLeft = qwEnd > qwPos ? qwEnd - qwPos : _qword(0u);
    static const CHAR szRemaining[] = "remaining ";
    CHAR szLine[sizeof szRemaining - 1 + STATUS_TIME_TEXT_MAX + 80];
    std::memcpy(szLine, szRemaining, sizeof szRemaining - 1);
    FormatStatusTime(szLine + sizeof szRemaining - 1, qwLeft, snap.ulFrameBytes,
                     snap.ulSamplesPerSec);
    WriteField(PanelOf(rec).taRemaining, szLine, sizeof szLine);
  }

  if (snap.fRecord) return;
  const _qword qwCell = ProgressCell(qwPos, snap.qwWindowStart, snap.qwWindowEnd, snap.ulFrameBytes);
  if (qwCell == _qword(PanelOf(rec).ulMarkCell) && qwCell) return;
  const ULONG ulRow = PanelOf(rec).usPanelRow + panel::ROW_PROGRESS;
  const ULONG ulCol = PanelOf(rec).usPanelCol + 1u;
  PutMarkCell(ulRow, ulCol + PanelOf(rec).ulMarkCell, panel::CH_HORIZONTAL, panel::ATTR_GREY);
  PanelOf(rec).ulMarkCell = qwCell > _qword(static_cast<ULONG>(panel::MARK_CELL_LAST))
                   ? static_cast<ULONG>(panel::MARK_CELL_LAST)
                   : qwCell.ulLo;
  PutMarkCell(ulRow, ulCol + PanelOf(rec).ulMarkCell, panel::CH_MARK, panel::ATTR_YELLOW);
}

}  // namespace

void DrawResampler(const CRecord& rec, const ResampleReadout& readout) {
  YM_GUARD("DrawResampler");
  if (!readout.fConverted) return;
  YmVioWrtCharStr(PanelOf(rec).usPanelRow + panel::ROW_VOLUMES, PanelOf(rec).usPanelCol + panel::COL_RESAMPLER,
                  "% 3ld/% 3ld ", readout.lOutLeft, readout.lSourceLeft);
}

bool DrawPacedStatus(CRecord& rec, PacedDrawn& drawn) {
  YM_GUARD("DrawPacedStatus");
  std::lock_guard<std::mutex> lock(g_mtxDraw);
  const RecordSnapshot snap = rec.TakeSnapshot();
  if (snap.ulSeq == drawn.ulSeq) return false;
  // A store made less than 50 ms after the one drawn last waits for the
  // next look: drawn then, unless a newer store has come meanwhile.
  if (drawn.ulSeq && snap.ullStoredUs - drawn.ullStoredUs < STATUS_INTERVAL_US &&
      snap.ulSeq != drawn.ulSeqSeen) {
    drawn.ulSeqSeen = snap.ulSeq;
    return true;
  }
  drawn.ulSeq = drawn.ulSeqSeen = snap.ulSeq;
  drawn.ullStoredUs = snap.ullStoredUs;
  if (snap.fRecord) DrawRingFill(rec, snap);
  DrawPosition(rec, snap);
  // The bars of a buffer measured since the last time; once the run has
  // ended the bars stay cleared.
  if (rec.fShowLevel && snap.ulLevelSeq != drawn.ulLevelSeq && !rec.fEnded) {
    drawn.ulLevelSeq = snap.ulLevelSeq;
    for (ULONG c = 0; c < PanelOf(rec).ulMeterBars && c < snap.cLevels; ++c)
      Pegel(rec, snap.aulLevel[c], snap.ulFullScale, PanelOf(rec).usMeterRow + c, PanelOf(rec).usPanelCol + 1u);
  }
  if (rec.opt.fOsz && snap.ulReadoutSeq != drawn.ulReadoutSeq) {
    drawn.ulReadoutSeq = snap.ulReadoutSeq;
    DrawResampler(rec, snap.readout);
  }
  // The fields, the bars and what other threads wrote since the last time
  // go to the terminal together.
  VioShowBuf(0, 0, 0);
  return true;
}

void CConsoleView::StatusPaced(CRecord& rec, bool) {
  // The audio thread: the panel thread is woken only when it waits for a
  // store (the stream's last buffer is drawn by it too, and by the run's
  // end).
  if (PanelOf(rec).fIdle.exchange(0)) DosPostEventSem(rec.hevPanel);
}

void CConsoleView::StatusFinal(CRecord& rec) {
  YM_GUARD("CConsoleView::StatusFinal");
  {
    std::lock_guard<std::mutex> lock(g_mtxDraw);
    const RecordSnapshot snap = rec.TakeSnapshot();
    if (rec.fRecord) DrawRingFill(rec, snap);
    DrawPosition(rec, snap);
    // What the panel thread has not drawn yet is older than this.
    PanelOf(rec).drawn.ulSeq = PanelOf(rec).drawn.ulSeqSeen = snap.ulSeq;
    PanelOf(rec).drawn.ullStoredUs = snap.ullStoredUs;
  }
  VioShowBuf(0, 0, 0);
}

void CConsoleView::Status(CRecord& rec) {
  YM_GUARD("CConsoleView::Status");
  std::lock_guard<std::mutex> lock(g_mtxDraw);
  DrawPosition(rec, rec.TakeSnapshot());
}

