// Sending the screen model to the terminal, at most once per interval.
//
// A panel that changes after every audio buffer would otherwise scan and send
// the screen thousands of times a second; nobody can see more than about 20
// updates a second. Writes go to the model at once; the terminal gets them at
// once when the last send is an interval old, else the pacer thread sends
// them at the end of the interval, together with what was written meanwhile.
// After a send the pacer waits to the end of that interval and sends what
// came meanwhile, so a panel that keeps changing costs the pacer one wake-up
// per interval and the writing threads none.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <thread>

#include "Console.h"
#include "TtyModes.h"

namespace vio {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRenderInterval = std::chrono::milliseconds(50);
// After a key or mouse event, the program's answer is sent without delay.
constexpr auto kInputAnswerTime = std::chrono::milliseconds(50);
// At exit the last cells wait at most 100 ms for the screen lock.
constexpr int kExitLockTries = 50;
constexpr auto kExitLockStep = std::chrono::milliseconds(2);

}  // namespace

void Console::Flush() {
  if (fd_ < 0) return;  // without a terminal the model alone is kept: nothing to send
  if (!pScreen_->HasWritten()) return;  // an unchanged write leaves nothing to send
  const Clock::time_point tpNow = Clock::now();
  if (tpNow - tpLastSend_ >= kRenderInterval || tpNow < tpImmediateUntil_) {
    FlushNow();
    return;
  }
  if (fPending_) return;
  fPending_ = true;
  if (!fPacerTimed_) WakePacer();
}

void Console::FlushNow() {
  fPending_ = false;
  // Nothing written: no need to ask the terminal whose turn it is.
  if (fd_ < 0 || !pScreen_->HasWritten()) return;
  // In the background, and until the input thread has found the drawing's
  // place after a resize or a continue, the changes wait in the model.
  if (!TtyIsForeground() || TtyChangePending()) return;
  std::string s;
  pScreen_->Render(s, CodePage(), fUtf8_);
  if (s.empty()) return;
  Send(s);
  tpLastSend_ = Clock::now();
}

void Console::TookInput() {
  NoCancelScope noCancel;
  std::lock_guard<std::mutex> lock(mtxScreen_);
  tpImmediateUntil_ = Clock::now() + kInputAnswerTime;
  if (fPending_) FlushNow();  // the key's answer follows what was written before it
}

void Console::WakePacer() {
  if (!fPacerStarted_) {
    // The pacer takes no asynchronous signals: they go to the program's
    // threads. Without it the cells are sent at once.
    sigset_t setAll, setOld;
    sigfillset(&setAll);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&setAll, sig);
    pthread_sigmask(SIG_BLOCK, &setAll, &setOld);
    pthread_t th;
    fPacerStarted_ = pthread_create(&th, nullptr, PacerThread, this) == 0;
    if (fPacerStarted_) pthread_detach(th);
    pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
    if (!fPacerStarted_) {
      FlushNow();
      return;
    }
  }
  cvPending_.notify_one();
}

void* Console::PacerThread(void* pv) {
  static_cast<Console*>(pv)->Pace();
  return nullptr;
}

void Console::Pace() {
  std::unique_lock<std::mutex> lock(mtxScreen_);
  for (;;) {
    cvPending_.wait(lock, [this] { return fPending_; });
    // Until an interval passes without a write: at its end what came is sent.
    for (;;) {
      const Clock::time_point tpDue = tpLastSend_ + kRenderInterval;
      if (Clock::now() < tpDue) {
        fPacerTimed_ = true;
        cvPending_.wait_until(lock, tpDue);
        fPacerTimed_ = false;
        continue;
      }
      if (!fPending_) break;
      FlushNow();
    }
  }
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
  con.mtxScreen_.unlock();
}

}  // namespace vio
