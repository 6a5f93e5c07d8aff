// The one text console of the process: the screen model, the terminal it
// is shown on, and the input thread that reads the terminal. Set up on first
// use; never destroyed (threads may use it until the process ends).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "EventQueue.h"
#include "Screen.h"
#include "os2vio.h"

namespace vio {

class Console {
 public:
  static Console& Get();

  // The screen lock: held for every change of the model and every output.
  std::mutex& ScreenMutex() { return mtxScreen_; }
  // Under the screen lock:
  Screen& Model() { return *pScreen_; }
  // Sends the written cells: at once when the last send is kRenderInterval
  // old or input was just taken, otherwise the pacer thread sends them when
  // the interval is over (changes meanwhile go along).
  void Flush();
  void FlushNow();  // sends the written cells at once
  void SetCursor(USHORT usRow, USHORT usCol);  // moves the terminal's cursor
  void ScrollTerminal(USHORT cLines);  // scrolls the terminal (the model already did)
  void KnownCursor(USHORT* pusRow, USHORT* pusCol) const {
    *pusRow = usCursorRow_;
    *pusCol = usCursorCol_;
  }

  // Asks the terminal where its cursor is (short time-out); updates the
  // known cursor. Not under the screen lock. False without an answer.
  bool QueryCursor();

  // The program took a key or mouse event (not under the screen lock): what
  // it draws in answer in the next moments is sent at once.
  void TookInput();

  bool HasTerminal() const { return fd_ >= 0; }
  ULONG CodePage() const { return ulCodePage_.load(); }
  void SetCodePage(ULONG ul) { ulCodePage_.store(ul); }

  EventQueue<KBDKEYINFO>& Keys() { return keys_; }
  EventQueue<MOUEVENTINFO>& MouseEvents() { return mouse_; }
  bool MouseOpen() const { return fMouseOpen_.load(); }
  void SetMouseOpen(bool fOpen);

 private:
  Console();
  void Send(const std::string& s);  // under the screen lock
  void CheckTerminalChanges();      // under the screen lock
  void WakePacer();                 // under the screen lock
  static void* PacerThread(void* pv);
  void Pace();
  static void FlushAtExit();
  static void* InputThread(void* pv);
  void ReadInput();

  int fd_ = -1;
  bool fUtf8_ = true;
  std::atomic<ULONG> ulCodePage_;
  std::mutex mtxScreen_;
  Screen* pScreen_ = nullptr;
  std::chrono::steady_clock::time_point tpLastSend_{};
  std::chrono::steady_clock::time_point tpImmediateUntil_{};
  bool fPending_ = false;      // written cells wait for the pacer
  bool fPacerStarted_ = false;
  std::condition_variable cvPending_;
  USHORT usCursorRow_ = 0;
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
