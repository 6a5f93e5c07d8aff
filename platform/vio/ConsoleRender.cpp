// Sending the screen model to the terminal.
//
// A panel that changes after every audio buffer would otherwise scan and send
// the screen thousands of times a second; nobody can see more than about 20
// updates a second. Writes go to the model at once and wait there: the
// program shows them with VioShowBuf where a batch of fields is complete (the
// data path does so at most every 50 ms), a key's answer is sent at once,
// and what nobody shows otherwise the pacer thread sends kQuietShowTime after
// the last send. The pacer sleeps on a timer that each send disarms, so while
// the program shows its changes itself the pacer never wakes.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "Console.h"
#include "TtyModes.h"

namespace vio {

namespace {

using Clock = std::chrono::steady_clock;
// Cells that no VioShowBuf shows go out this long after the last send (the
// program's own shows, at most every 50 ms, come sooner while it runs).
constexpr auto kQuietShowTime = std::chrono::milliseconds(110);
// A write after a quiet time waits this long for the rest of its batch.
constexpr auto kBatchTime = std::chrono::milliseconds(2);
// A terminal that took a send only in part gets the drawing again this
// much later (and so on until it takes it).
constexpr auto kResendTime = std::chrono::milliseconds(50);
// After a key or mouse event, the program's answer is sent without delay.
constexpr auto kInputAnswerTime = std::chrono::milliseconds(50);
// At exit the last cells wait at most 100 ms for the screen lock.
constexpr int kExitLockTries = 50;
constexpr auto kExitLockStep = std::chrono::milliseconds(2);

// The steady clock's time point as a CLOCK_MONOTONIC time (the clock it
// reads on Linux).
struct timespec MonotonicTime(Clock::time_point tp) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(tp.time_since_epoch()).count();
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  if (ts.tv_sec == 0 && ts.tv_nsec == 0) ts.tv_nsec = 1;  // zero would disarm the timer
  return ts;
}

}  // namespace

void Console::Flush() {
  if (fd_ < 0) return;  // without a terminal the model alone is kept: nothing to send
  if (!pScreen_->HasWritten()) return;  // an unchanged write leaves nothing to send
  const Clock::time_point tpNow = Clock::now();
  if (tpNow < tpImmediateUntil_) {
    FlushNow();
    return;
  }
  if (fPending_) return;
  fPending_ = true;
  // Without a pacer the cells are sent at once.
  if (!ArmPacer(std::max(tpLastSend_ + kQuietShowTime, tpNow + kBatchTime))) FlushNow();
}

void Console::FlushNow() {
  fPending_ = false;
  if (fPacerArmed_) DisarmPacer();
  // Nothing written: no need to ask the terminal whose turn it is.
  if (fd_ < 0 || !pScreen_->HasWritten()) return;
  // In the background, and until the input thread has found the drawing's
  // place after a resize or a continue, the changes wait in the model.
  if (!TtyIsForeground() || TtyChangePending()) return;
  strOut_ = kAutowrapOff;
  pScreen_->Render(strOut_, CodePage(), fUtf8_);
  if (strOut_.size() == sizeof kAutowrapOff - 1) return;
  strOut_ += kAutowrapOn;
  Send(strOut_);
  tpLastSend_ = Clock::now();
}

void Console::TookInput() {
  NoCancelScope noCancel;
  std::lock_guard<std::mutex> lock(mtxScreen_);
  tpImmediateUntil_ = Clock::now() + kInputAnswerTime;
  if (fPending_) FlushNow();  // the key's answer follows what was written before it
}

bool Console::StartPacer() {
  fdPacerTimer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (fdPacerTimer_ < 0) return false;
  // The pacer takes no asynchronous signals: they go to the program's
  // threads.
  sigset_t setAll, setOld;
  sigfillset(&setAll);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&setAll, sig);
  pthread_sigmask(SIG_BLOCK, &setAll, &setOld);
  pthread_t th;
  const bool fStarted = pthread_create(&th, nullptr, PacerThread, this) == 0;
  if (fStarted) pthread_detach(th);
  pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
  if (!fStarted) {
    close(fdPacerTimer_);
    fdPacerTimer_ = -1;
  }
  return fStarted;
}

bool Console::ArmPacer(Clock::time_point tpDue) {
  if (!fPacerStarted_) fPacerStarted_ = StartPacer();
  struct itimerspec its = {};
  its.it_value = MonotonicTime(tpDue);
  if (!fPacerStarted_ || timerfd_settime(fdPacerTimer_, TFD_TIMER_ABSTIME, &its, nullptr) != 0)
    return false;
  tpPacerDue_ = tpDue;
  fPacerArmed_ = true;
  return true;
}

void Console::ResendLater() { ArmPacer(Clock::now() + kResendTime); }

void Console::DisarmPacer() {
  const struct itimerspec its = {};
  timerfd_settime(fdPacerTimer_, 0, &its, nullptr);
  fPacerArmed_ = false;
}

void* Console::PacerThread(void* pv) {
  static_cast<Console*>(pv)->Pace();
  return nullptr;
}

void Console::Pace() {
  for (;;) {
    uint64_t cExpired;
    const ssize_t n = read(fdPacerTimer_, &cExpired, sizeof cExpired);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof cExpired)) {
      // A timer that cannot be read is not to turn into a busy loop.
      std::this_thread::sleep_for(kQuietShowTime);
    }
    std::lock_guard<std::mutex> lock(mtxScreen_);
    // A send meanwhile disarmed the timer, or armed it anew for later.
    if (fPending_ && fPacerArmed_ && Clock::now() >= tpPacerDue_) FlushNow();
  }
}

void Console::LeaveCursorBelow() {
  if (fd_ < 0 || !TtyIsForeground() || TtyChangePending()) return;
  USHORT usTop, usBottom, usRightEnd;
  if (!pScreen_->DrawnArea(&usTop, &usBottom, &usRightEnd)) return;
  const int iCursor = usCursorRow_ + pScreen_->RowShift();
  const int iBottom = std::min(usBottom + pScreen_->RowShift(), pScreen_->VisibleRows() - 1);
  if (iCursor > iBottom || iBottom < 0) return;
  // On a screen lower than the drawing the cursor stands on one of its
  // rows: a line feed below its last shown row gives the shell a line of
  // its own.
  Send("\x1b[0m" + CursorSequence(iBottom, 0) + "\r\n");
  usCursorRow_ = static_cast<USHORT>(
      std::max(std::min(iBottom + 1, pScreen_->VisibleRows() - 1) - pScreen_->RowShift(), 0));
  usCursorCol_ = 0;
}

void Console::FlushAtExit() {
  Console& con = Get();
  // The pacer or a writing thread holds the screen only for a moment; one
  // that holds it longer may never let go now (stopped at exit): then the
  // last cells stay unsent rather than the exit waiting.
  bool fLocked = con.mtxScreen_.try_lock();
  for (int i = 0; !fLocked && i < kExitLockTries; ++i) {
    std::this_thread::sleep_for(kExitLockStep);
    fLocked = con.mtxScreen_.try_lock();
  }
  if (!fLocked) return;
  con.fWaitAfterCut_ = true;  // the last state goes out if the terminal takes it in time
  if (con.fPending_) con.FlushNow();
  con.LeaveCursorBelow();
  con.mtxScreen_.unlock();
}

}  // namespace vio
