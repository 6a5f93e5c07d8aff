// The one text console of the process: the screen model, the terminal it
// is shown on, and the input thread that reads the terminal. Set up on first
// use; never destroyed (threads may use it until the process ends).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <vector>

#include "EventQueue.h"
#include "InputDecoder.h"
#include "Screen.h"
#include "os2vio.h"

namespace vio {

// Drawings are sent with the terminal's autowrap off: a row sent for a wider
// terminal than the one that receives it (a resize on the way) is cut at
// its border instead of wrapping onto the next row, where a terminal that
// re-wraps on resizes would keep it as part of a line of the old drawing.
inline constexpr char kAutowrapOff[] = "\x1b[?7l";
inline constexpr char kAutowrapOn[] = "\x1b[?7h";

class Console {
 public:
  static Console& Get();

  // The screen lock: held for every change of the model and every output.
  std::mutex& ScreenMutex() { return mtxScreen_; }
  // Under the screen lock:
  Screen& Model() { return *pScreen_; }
  // The written cells are to be shown: at once while a key's answer is
  // drawn, otherwise the next FlushNow takes them, at the latest the pacer
  // thread's when kQuietShowTime has passed since the last send.
  void Flush();
  void FlushNow();  // sends the written cells at once (VioShowBuf)
  void SetCursor(USHORT usRow, USHORT usCol);  // moves the terminal's cursor
  void ScrollTerminal(USHORT cLines);  // scrolls the terminal (the model already did)
  void KnownCursor(USHORT* pusRow, USHORT* pusCol) const {
    *pusRow = usCursorRow_;
    *pusCol = usCursorCol_;
  }

  // Asks the terminal where its cursor is (short time-out); updates the
  // known cursor. Not under the screen lock. False without an answer, and
  // at once while the program is in the background.
  bool QueryCursor();

  // The program took a key or mouse event (not under the screen lock): what
  // it draws in answer in the next moments is sent at once.
  void TookInput();

  bool HasTerminal() const { return fd_ >= 0; }
  bool Utf8() const { return fUtf8_; }
  ULONG CodePage() const { return ulCodePage_.load(); }
  void SetCodePage(ULONG ul) { ulCodePage_.store(ul); }

  EventQueue<KBDKEYINFO>& Keys() { return keys_; }
  EventQueue<MOUEVENTINFO>& MouseEvents() { return mouse_; }
  bool MouseOpen() const { return fMouseOpen_.load(); }
  void SetMouseOpen(bool fOpen);

 private:
  Console();
  // Under the screen lock: sends s. A terminal that stands still (takes
  // nothing for kTtySendStallMs; at exit kTtyStallMs) cuts the send short: from then on sends do not
  // wait for it, and the pacer sends the drawing whole again every interval
  // until a send goes out complete.
  void Send(const std::string& s);
  // Under the screen lock: the sequence that puts the terminal's cursor on
  // the known cursor cell.
  std::string KnownCursorSequence() const;
  // Under the screen lock: the pacer sends the pending cells at tpDue;
  // false when it cannot (no pacer thread or timer).
  bool ArmPacer(std::chrono::steady_clock::time_point tpDue);
  void DisarmPacer();  // under the screen lock
  bool StartPacer();   // under the screen lock
  // Under the screen lock, after a send that a still terminal cut short:
  // the pacer sends the pending drawing again an interval later.
  void ResendLater();
  static void* PacerThread(void* pv);
  void Pace();
  static void FlushAtExit();
  // Under the screen lock, at exit: a cursor that stands on a row of the
  // drawing goes to a line of its own below it.
  void LeaveCursorBelow();
  static void* InputThread(void* pv);
  void ReadInput();
  // Hands the decoded events on: keys and mouse events into their queues
  // (the mouse's row in the program's rows), cursor reports to the waiting
  // query.
  void Dispatch(std::vector<InputEvent>& events);
  SHORT ModelRowOfTerminalRow(SHORT sRow);

  // Input thread: after a resize or a return to the foreground, finds the
  // drawing's place again and sends it whole.
  void Reanchor(bool fResized, InputDecoder& decoder, std::vector<InputEvent>& events);
  // Input thread: asks for the cursor and reads the answer itself (other
  // input is dispatched meanwhile). False without an answer.
  bool AwaitCursorRow(InputDecoder& decoder, std::vector<InputEvent>& events, USHORT* pusRow,
                      USHORT* pusCol = nullptr);
  // Asks the terminal for the cursor; returns the count of reports before it.
  unsigned long SendCursorQuery();
  // Under the screen lock: the drawing's rows after a resize, bottom up
  // from the cursor row iCursor; what the terminal may have wrapped of the
  // old drawing is erased: the whole screen above it as well when the
  // terminal's width changed since it was placed (a terminal that re-wraps
  // its lines re-wraps the scrollback too, which may bring rows of old
  // drawings back onto the screen above it).
  void PlaceAfterResize(int iCursor, USHORT usOldCols);
  // Input thread, on a resize signal: whether the width differs from the
  // placed drawing's (fWidthChanged_).
  void NoteWidth();
  // Under the screen lock: the drawing's top on terminal row iTop (the
  // terminal scrolled when it does not fit below).
  void PlaceBelow(int iTop);
  // Under the screen lock: erases from terminal row iErase down, shows
  // model row 0 on terminal row iShift, sends every drawn cell and puts the
  // cursor back.
  void RedrawShifted(int iErase, int iShift);

  int fd_ = -1;
  bool fUtf8_ = true;
  std::atomic<ULONG> ulCodePage_;
  std::mutex mtxScreen_;
  Screen* pScreen_ = nullptr;
  std::chrono::steady_clock::time_point tpLastSend_{};
  std::chrono::steady_clock::time_point tpImmediateUntil_{};
  bool fPending_ = false;      // written cells wait for a send
  bool fPacerStarted_ = false;
  bool fPacerArmed_ = false;   // the pacer's timer runs, to tpPacerDue_
  std::chrono::steady_clock::time_point tpPacerDue_{};
  int fdPacerTimer_ = -1;      // the pacer blocks on this timer until it is due
  std::string strOut_;         // the sequences of a send (kept to save allocations)
  bool fOutputCut_ = false;    // the last send was cut short by a terminal that stood still
  bool fWaitAfterCut_ = false; // at exit: the last sends wait for such a terminal too
  bool fWidthChanged_ = false;  // input thread: the width changed since the last placing
  USHORT usCursorRow_ = 0;  // model row and column of the terminal's cursor
  USHORT usCursorCol_ = 0;

  std::mutex mtxQuery_;  // one cursor query at a time
  std::mutex mtxReport_;
  std::condition_variable cvReport_;
  unsigned long ulReports_ = 0;  // cursor reports received
  USHORT usReportRow_ = 0;
  USHORT usReportCol_ = 0;
  int cQueryFailures_ = 0;

  EventQueue<KBDKEYINFO> keys_;
  EventQueue<MOUEVENTINFO> mouse_;
  std::atomic<bool> fMouseOpen_{false};
};

// Milliseconds of the monotonic clock, for the time fields of events.
ULONG MillisecondsNow();

// The sequence that puts the terminal's cursor on a 0-based cell (a
// negative row is the top row).
std::string CursorSequence(int iRow, USHORT usCol);
// The terminal's rows and columns; false when it does not tell.
bool TerminalSize(int fd, USHORT* pusRows, USHORT* pusCols);

// Disables thread cancellation for the scope (a VIO call is not a point
// where a killed thread ends, not even inside write(2)).
class NoCancelScope {
 public:
  NoCancelScope();
  ~NoCancelScope();
  NoCancelScope(const NoCancelScope&) = delete;
  NoCancelScope& operator=(const NoCancelScope&) = delete;

 private:
  int iOld_;
};

}  // namespace vio
