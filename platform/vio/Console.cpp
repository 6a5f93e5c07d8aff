// Set-up of the console, its output and its input thread.
#include "Console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "CodePage.h"
#include "InputDecoder.h"
#include "TerminalColours.h"
#include "TerminalType.h"
#include "TtyModes.h"

namespace vio {

namespace {

constexpr size_t kMaxQueuedEvents = 256;
constexpr int kEscapePauseMs = 150;  // as long as the common terminal programs wait
// How often the input thread looks at the foreground while in the
// background, and while in the foreground and no input comes (a resize or a
// continue wakes it at once; the look is for a change of the foreground
// group that came without a signal).
constexpr int kInputPollMs = 100;
constexpr int kInputIdlePollMs = 1000;
// A resize is taken up this long after the signal that woke the thread (not
// at once): a terminal that resizes a pane in steps has settled by then, and
// the cursor query of the new placing is answered as the terminal stands.
constexpr ULONG kResizeSettleMs = 100;
constexpr ULONG kResizeSettleMaxMs = 2000;
constexpr auto kCursorReportTimeout = std::chrono::milliseconds(300);
constexpr int kMaxQueryFailures = 2;  // then the terminal is taken as mute
constexpr USHORT kMinCols = 80;
constexpr USHORT kDefaultRows = 25;

bool NoTtySetting() {
  const char* psz = getenv("SONILO_VIO_NOTTY");
  return psz && *psz && strcmp(psz, "0") != 0;
}

}  // namespace

std::string CursorSequence(int iRow, USHORT usCol) {
  char ach[32];
  std::snprintf(ach, sizeof ach, "\x1b[%u;%uH", static_cast<unsigned>(std::max(iRow, 0)) + 1u,
                usCol + 1u);
  return ach;
}

bool TerminalSize(int fd, USHORT* pusRows, USHORT* pusCols) {
  struct winsize ws;
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *pusRows = ws.ws_row;
  *pusCols = ws.ws_col;
  return true;
}

ULONG MillisecondsNow() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONG>(static_cast<unsigned long long>(ts.tv_sec) * 1000u +
                            static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
}

NoCancelScope::NoCancelScope() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &iOld_); }
NoCancelScope::~NoCancelScope() {
  int i;
  pthread_setcancelstate(iOld_, &i);
}

Console& Console::Get() {
  static Console* pConsole = new Console;
  return *pConsole;
}

Console::Console()
    : ulCodePage_(kDefaultCodePage), keys_(kMaxQueuedEvents), mouse_(kMaxQueuedEvents) {
  fUtf8_ = LocaleIsUtf8(getenv("LC_ALL"), getenv("LC_CTYPE"), getenv("LANG"));
  // Without a terminal type that takes the sequences the program runs as
  // without a terminal.
  if (!NoTtySetting() && TerminalTypeUsable(getenv("TERM"))) {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && isatty(fd) && TtyStart(fd))
      fd_ = fd;
    else if (fd >= 0)
      close(fd);
  }
  USHORT usRows = kDefaultRows, usCols = kMinCols;
  if (fd_ >= 0) TerminalSize(fd_, &usRows, &usCols);
  pScreen_ = new Screen(usRows, std::max(usCols, kMinCols));
  pScreen_->SetVisible(usRows, usCols);
  if (fd_ < 0) return;
  pScreen_->SetMono(TerminalColourCount(getenv("TERM")) < 8);

  // The input thread takes no asynchronous signals: they go to the
  // program's threads.
  sigset_t setAll, setOld;
  sigfillset(&setAll);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&setAll, sig);
  pthread_sigmask(SIG_BLOCK, &setAll, &setOld);
  pthread_t th;
  if (pthread_create(&th, nullptr, InputThread, this) == 0) pthread_detach(th);
  pthread_sigmask(SIG_SETMASK, &setOld, nullptr);

  usCursorRow_ = static_cast<USHORT>(pScreen_->Rows() - 1);  // if the terminal does not answer
  // Runs before the terminal's restore at exit (registered after it).
  atexit(FlushAtExit);
  QueryCursor();
}

void Console::Send(const std::string& s) {
  if (fd_ < 0 || s.empty() || !TtyIsForeground()) return;
  if (!fOutputCut_) {
    if (TtyWrite(fd_, s.data(), s.size(), fWaitAfterCut_ ? kTtyStallMs : kTtySendStallMs)) return;
    fOutputCut_ = true;
  } else {
    // After a cut the Esc that begins this ends a sequence left half sent,
    // and the cursor goes back to its cell before a render saves it.
    const std::string strAll = "\x1b[0m" + KnownCursorSequence() + s;
    if (TtyWrite(fd_, strAll.data(), strAll.size(), fWaitAfterCut_ ? kTtyStallMs : 0)) {
      fOutputCut_ = false;
      return;
    }
  }
  // What reached the terminal of the drawing is unknown: the pacer (or a
  // show before it) sends it whole again, and so on until the terminal
  // takes it.
  pScreen_->RedrawAll();
  fPending_ = true;
  ResendLater();
}

std::string Console::KnownCursorSequence() const {
  const int iRow = std::min(usCursorRow_ + pScreen_->RowShift(), pScreen_->VisibleRows() - 1);
  return CursorSequence(iRow, usCursorCol_);
}

void Console::SetCursor(USHORT usRow, USHORT usCol) {
  if (fPending_) FlushNow();  // the cells go before the cursor moves, as they were written
  usCursorRow_ = usRow;
  usCursorCol_ = usCol;
  Send(KnownCursorSequence());
}

void Console::ScrollTerminal(USHORT cLines) {
  usCursorRow_ = usCursorRow_ >= cLines ? static_cast<USHORT>(usCursorRow_ - cLines) : 0;
  if (fd_ < 0 || cLines == 0) return;
  if (fPending_) FlushNow();
  USHORT usRows = pScreen_->Rows(), usCols;
  TerminalSize(fd_, &usRows, &usCols);
  // Line feeds on the bottom row move the top lines into the scrollback.
  std::string s = "\x1b[0m" + CursorSequence(static_cast<USHORT>(usRows - 1), 0);
  s.append(cLines, '\n');
  s += CursorSequence(usCursorRow_ + pScreen_->RowShift(), usCursorCol_);
  Send(s);
}

unsigned long Console::SendCursorQuery() {
  unsigned long ulBefore;
  {
    std::lock_guard<std::mutex> lock(mtxReport_);
    ulBefore = ulReports_;
  }
  std::lock_guard<std::mutex> lock(mtxScreen_);
  Send("\x1b[6n");
  TtyNoteCursorQuery();
  return ulBefore;
}

bool Console::QueryCursor() {
  if (fd_ < 0 || !TtyIsForeground()) return false;
  std::lock_guard<std::mutex> lockQuery(mtxQuery_);
  if (cQueryFailures_ >= kMaxQueryFailures) return false;
  const unsigned long ulBefore = SendCursorQuery();
  USHORT usRow, usCol;
  {
    std::unique_lock<std::mutex> lock(mtxReport_);
    if (!cvReport_.wait_for(lock, kCursorReportTimeout, [&] { return ulReports_ != ulBefore; })) {
      ++cQueryFailures_;
      return false;
    }
    usRow = usReportRow_;
    usCol = usReportCol_;
  }
  cQueryFailures_ = 0;
  std::lock_guard<std::mutex> lock(mtxScreen_);
  const int iRow = std::max(usRow - pScreen_->RowShift(), 0);
  usCursorRow_ = static_cast<USHORT>(std::min(iRow, pScreen_->Rows() - 1));
  usCursorCol_ = std::min<USHORT>(usCol, static_cast<USHORT>(pScreen_->Cols() - 1));
  return true;
}

void Console::SetMouseOpen(bool fOpen) {
  fMouseOpen_.store(fOpen);
  if (!fOpen) mouse_.Clear();
  TtySetMouse(fOpen);
  mouse_.Wake();
}

void* Console::InputThread(void* pv) {
  static_cast<Console*>(pv)->ReadInput();
  return nullptr;
}

void Console::ReadInput() {
  InputDecoder decoder(CodePage(), fUtf8_);
  std::vector<InputEvent> events;
  BYTE ab[256];
  bool fAway = false;  // was in the background: the drawing is placed anew on return
  bool fSettling = false;  // a signal woke the thread: a resize waits until ulSettled
  ULONG ulSettled = 0;
  ULONG ulFirstResize = 0;
  for (;;) {
    if (!TtyIsForeground()) {
      // Neither read nor poll the terminal: a read would stop the program.
      fAway = true;
      poll(nullptr, 0, kInputPollMs);
      continue;
    }
    if (TtyTakeContinued() || fAway) {
      fAway = false;
      TtyResume();
      TtyTakeResized();  // the new place is found anyway
      Reanchor(false, decoder, events);
    } else if (fSettling) {
      const ULONG ulNow = MillisecondsNow();
      if (static_cast<LONG>(ulNow - ulSettled) >= 0) {
        fSettling = false;
        if (TtyTakeResized()) Reanchor(true, decoder, events);
      }
    } else if (TtyTakeResized()) {
      Reanchor(true, decoder, events);
    }
    struct pollfd apfd[2] = {{fd_, POLLIN, 0}, {TtyWakeFd(), POLLIN, 0}};
    const nfds_t cfd = apfd[1].fd >= 0 ? 2 : 1;
    int iWaitMs = cfd == 2 ? kInputIdlePollMs : kInputPollMs;
    if (fSettling) {
      const LONG lLeft = static_cast<LONG>(ulSettled - MillisecondsNow());
      iWaitMs = lLeft > 0 ? static_cast<int>(lLeft) : 0;
    }
    if (decoder.Pending()) iWaitMs = kEscapePauseMs;  // its end decides a lone Esc
    int r = poll(apfd, cfd, iWaitMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (cfd == 2 && apfd[1].revents) {
      TtyTakeWakes();
      NoteWidth();
      // Each resize of a storm moves the time on: the last size wins, and
      // the drawing is placed once (at the latest kResizeSettleMaxMs after
      // the first, while the storm goes on).
      const ULONG ulNow = MillisecondsNow();
      if (!fSettling) {
        fSettling = true;
        ulFirstResize = ulNow;
        ulSettled = ulNow + kResizeSettleMs;
      } else if (static_cast<LONG>(ulNow + kResizeSettleMs - ulFirstResize) <=
                 static_cast<LONG>(kResizeSettleMaxMs)) {
        ulSettled = ulNow + kResizeSettleMs;
      }
      if (!apfd[0].revents) continue;
    }
    decoder.SetCodePage(CodePage());
    if (r == 0) {
      if (!decoder.Pending()) continue;
      decoder.Timeout(events);
    } else {
      if (!TtyIsForeground()) continue;
      ssize_t n = read(fd_, ab, sizeof ab);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0 && errno == EIO && !TtyIsForeground()) continue;  // sent away meanwhile
      if (n <= 0) return;  // the terminal is gone
      decoder.Feed(ab, static_cast<size_t>(n), events);
    }
    Dispatch(events);
  }
}

SHORT Console::ModelRowOfTerminalRow(SHORT sRow) {
  std::lock_guard<std::mutex> lock(mtxScreen_);
  const int iRow = sRow - pScreen_->RowShift();
  return static_cast<SHORT>(std::max(std::min(iRow, 0x7FFF), -0x8000));
}

void Console::Dispatch(std::vector<InputEvent>& events) {
  for (InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::kKey:
        e.key.time = MillisecondsNow();
        keys_.Push(e.key);
        break;
      case InputEvent::kMouse:
        if (fMouseOpen_.load()) {
          e.mouse.time = MillisecondsNow();
          e.mouse.row = ModelRowOfTerminalRow(e.mouse.row);
          mouse_.Push(e.mouse);
        }
        break;
      case InputEvent::kCursorReport: {
        std::lock_guard<std::mutex> lock(mtxReport_);
        usReportRow_ = e.usRow;
        usReportCol_ = e.usCol;
        ++ulReports_;
        TtyNoteCursorReport();
        cvReport_.notify_all();
        break;
      }
    }
  }
  events.clear();
}

}  // namespace vio
