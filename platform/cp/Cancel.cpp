// Cancellation around the layer's blocking calls (see Cancel.h).
#include "Cancel.h"

#include <pthread.h>

#include <exception>

#include "ExceptionDispatch.h"
#include "SignalDepth.h"
#include "ThreadTable.h"

namespace cp {

namespace {

bool MayEndHere() {
  const ThreadFlags& f = Flags();
  return f.ulMustComplete == 0 && !f.fTerminating && std::uncaught_exceptions() == 0 && !InSignalContext();
}

}  // namespace

CBlockingScope::CBlockingScope() noexcept : fEnabled_(false) {
  // Threads that the layer does not know yet get their slot (and thereby
  // cancellation disabled outside blocking calls) here.
  if (!CurrentThreadIfKnown() && !InSignalContext()) CurrentThread();
  if (!MayEndHere()) return;
  int iOld;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &iOld);
  fEnabled_ = true;
}

CBlockingScope::~CBlockingScope() {
  if (fEnabled_) {
    int iOld;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &iOld);
  }
}

void CBlockingScope::Cancelled() noexcept {
  int iOld;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &iOld);
  fEnabled_ = false;
  DispatchTermination(XCPT_ASYNC_PROCESS_TERMINATE);
}

void ActOnPendingKill() {
  ThreadSlot* p = CurrentThreadIfKnown();
  if (!p || !p->fKillPending.load() || !MayEndHere()) return;
  BlockingCall([] { pthread_testcancel(); });
}

}  // namespace cp
