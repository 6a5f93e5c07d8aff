// Finding the drawing's place again after the terminal was resized or given
// back to the program, and sending it whole there. Terminals that re-wrap
// their lines on a narrower width (tmux, VTE) move the old drawing and the
// cursor with it; asking for the cursor tells where the drawing's bottom
// went.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "Console.h"
#include "TtyModes.h"

namespace vio {

namespace {

constexpr int kCursorAnswerMs = 300;
constexpr USHORT kDefaultCols = 80;

}  // namespace

bool Console::AwaitCursorRow(InputDecoder& decoder, std::vector<InputEvent>& events,
                             USHORT* pusRow, USHORT* pusCol) {
  const unsigned long ulBefore = SendCursorQuery();
  const ULONG ulEnd = MillisecondsNow() + kCursorAnswerMs;
  BYTE ab[256];
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mtxReport_);
      if (ulReports_ != ulBefore) {
        *pusRow = usReportRow_;
        if (pusCol) *pusCol = usReportCol_;
        return true;
      }
    }
    const ULONG ulNow = MillisecondsNow();
    if (static_cast<LONG>(ulEnd - ulNow) <= 0 || !TtyIsForeground()) return false;
    struct pollfd pfd = {fd_, POLLIN, 0};
    int r = poll(&pfd, 1, static_cast<int>(ulEnd - ulNow));
    if (r <= 0) continue;
    ssize_t n = read(fd_, ab, sizeof ab);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    decoder.Feed(ab, static_cast<size_t>(n), events);
    Dispatch(events);
  }
}

void Console::Reanchor(bool fResized, InputDecoder& decoder, std::vector<InputEvent>& events) {
  USHORT usCursor = 0, usCursorCol = 0;
  const bool fKnown = AwaitCursorRow(decoder, events, &usCursor, &usCursorCol);
  std::lock_guard<std::mutex> lock(mtxScreen_);
  if (!TtyIsForeground()) return;  // sent away again: the next return places it
  USHORT usRows = pScreen_->VisibleRows(), usCols = kDefaultCols;
  if (!TerminalSize(fd_, &usRows, &usCols)) usCols = pScreen_->VisibleCols();
  const USHORT usOldCols = pScreen_->VisibleCols();
  pScreen_->SetVisible(usRows, usCols);
  if (fResized) {
    // Without an answer the drawing is anchored at the bottom: the cursor
    // row stays where it was, within the screen.
    const int iCursor = fKnown ? usCursor
                               : std::min(usCursorRow_ + pScreen_->RowShift(), usRows - 1);
    PlaceAfterResize(iCursor, usOldCols);
  } else if (fKnown && usCursor == usCursorRow_ + pScreen_->RowShift() &&
             usCursorCol == usCursorCol_) {
    // The cursor stands where the program left it: nothing was written
    // meanwhile (a stop and a continue without a shell): the drawing is
    // sent again where it stands.
    USHORT usTop, usBottom, usRightEnd;
    const int iTop = pScreen_->DrawnArea(&usTop, &usBottom, &usRightEnd)
                         ? std::max(usTop + pScreen_->RowShift(), 0)
                         : static_cast<int>(usCursor);
    RedrawShifted(iTop, pScreen_->RowShift());
  } else {
    // Back in the foreground: the shell may have written below the old
    // drawing; the drawing goes below its text.
    PlaceBelow(fKnown ? usCursor : usRows - 1);
  }
  fWidthChanged_ = false;  // from this placing on
}

void Console::PlaceAfterResize(int iCursor, USHORT usOldCols) {
  USHORT usTop, usBottom, usRightEnd;
  if (!pScreen_->DrawnArea(&usTop, &usBottom, &usRightEnd)) {
    pScreen_->SetRowShift(iCursor - usCursorRow_);
    return;
  }
  const int iCursorBelow = std::max(usCursorRow_ - usTop, usBottom - usTop);  // rows top to cursor
  const int iTop = std::max(iCursor - iCursorBelow, 0);
  // The rows that a narrower terminal made of the old drawing's rows.
  const USHORT usNewCols = pScreen_->VisibleCols();
  const int iOldWidth = std::min<int>(usOldCols, usRightEnd);
  const int iWrap = usNewCols < iOldWidth ? (iOldWidth + usNewCols - 1) / usNewCols : 1;
  const int iGap = std::max(usCursorRow_ - usBottom - 1, 0);
  const int iOldHeight = (usBottom - usTop + 1) * iWrap + iGap;
  const bool fRewrapped = fWidthChanged_ || usOldCols != usNewCols;
  const int iErase = fRewrapped ? 0 : std::max(std::min(iCursor - iOldHeight, iTop), 0);
  RedrawShifted(iErase, iTop - usTop);
}

void Console::NoteWidth() {
  USHORT usRows = 0, usCols = 0;
  if (!TerminalSize(fd_, &usRows, &usCols)) return;
  std::lock_guard<std::mutex> lock(mtxScreen_);
  if (usCols != pScreen_->VisibleCols()) fWidthChanged_ = true;
}

void Console::PlaceBelow(int iTop) {
  USHORT usTop, usBottom, usRightEnd;
  if (!pScreen_->DrawnArea(&usTop, &usBottom, &usRightEnd)) {
    pScreen_->SetRowShift(iTop - usCursorRow_);
    return;
  }
  const int iHeight = std::max<int>(usCursorRow_, usBottom) - usTop + 1;
  const int iRows = pScreen_->VisibleRows();
  const int iScroll = std::min(std::max(iTop + iHeight - iRows, 0), iTop);
  if (iScroll > 0) {
    // Line feeds on the bottom row move the shell's lines into the scrollback.
    std::string s = "\x1b[0m" + CursorSequence(iRows - 1, 0);
    s.append(static_cast<size_t>(iScroll), '\n');
    Send(s);
  }
  RedrawShifted(iTop - iScroll, iTop - iScroll - usTop);
}

void Console::RedrawShifted(int iErase, int iShift) {
  pScreen_->SetRowShift(iShift);
  std::string s = kAutowrapOff;
  s += "\x1b[0m" + CursorSequence(iErase, 0) + "\x1b[J";
  pScreen_->RedrawAll();
  pScreen_->Render(s, CodePage(), fUtf8_);
  s += kAutowrapOn;
  s += KnownCursorSequence();
  Send(s);
}

}  // namespace vio
