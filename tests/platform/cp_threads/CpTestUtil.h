// Helpers of the thread and exception tests: a registration record that logs
// what reaches it, an object that logs its destruction, a small event log
// that signal handlers may write to.
#pragma once

#include <atomic>
#include <string>

#include "os2cp.h"

namespace cptest {

// Order of things that happened, one letter each, async-signal-safe.
class CEventLog {
 public:
  void Add(char c) {
    const int i = n_.fetch_add(1);
    if (i < int(sizeof ach_)) ach_[i] = c;
  }
  std::string Text() const {
    const int n = n_.load();
    return std::string(ach_, size_t(n < int(sizeof ach_) ? n : int(sizeof ach_)));
  }
  void Clear() { n_.store(0); }

 private:
  char ach_[64] = {};
  std::atomic<int> n_{0};
};

// An exception handler on the chain for its lifetime. It notes the
// exceptions that reach it and answers ulAnswer.
struct CHandler {
  EXCEPTIONREGISTRATIONRECORD reg;  // first: the chain points here
  CEventLog* pLog = nullptr;
  char cMark = 'H';
  ULONG ulAnswer = XCPT_CONTINUE_SEARCH;
  std::atomic<int> cCalls{0};
  std::atomic<ULONG> ulLastNum{0};
  std::atomic<ULONG> ulLastFlags{0};
  EXCEPTIONREPORTRECORD repLast{};
  CONTEXTRECORD ctxLast{};
  PEXCEPTIONREPORTRECORD pNestedLast = nullptr;
  // Called (when set) before answering; may change the answer.
  ULONG (*pfnOnCall)(CHandler*, PEXCEPTIONREPORTRECORD, PCONTEXTRECORD) = nullptr;

  explicit CHandler(CEventLog* pl = nullptr, char c = 'H', ULONG ulAns = XCPT_CONTINUE_SEARCH)
      : pLog(pl), cMark(c), ulAnswer(ulAns) {
    reg.prev_structure = nullptr;
    reg.ExceptionHandler = &CHandler::Handler;
    DosSetExceptionHandler(&reg);
  }
  ~CHandler() { DosUnsetExceptionHandler(&reg); }
  CHandler(const CHandler&) = delete;
  CHandler& operator=(const CHandler&) = delete;

  static ULONG Handler(PEXCEPTIONREPORTRECORD prep, PEXCEPTIONREGISTRATIONRECORD preg,
                       PCONTEXTRECORD pctx, PVOID) {
    CHandler* p = reinterpret_cast<CHandler*>(preg);
    p->cCalls.fetch_add(1);
    p->ulLastNum.store(prep->ExceptionNum);
    p->ulLastFlags.store(prep->fHandlerFlags);
    p->repLast = *prep;
    p->pNestedLast = prep->NestedExceptionReportRecord;
    if (pctx) p->ctxLast = *pctx;
    if (p->pLog) p->pLog->Add(p->cMark);
    if (p->pfnOnCall) return p->pfnOnCall(p, prep, pctx);
    return p->ulAnswer;
  }
};

// Notes its destruction in a log.
struct CDestructorMark {
  CEventLog* pLog;
  char cMark;
  ~CDestructorMark() { pLog->Add(cMark); }
};

// Waits until DosWaitThread(NOWAIT) no longer says 294, at most ms.
inline APIRET WaitEnded(TID tid, ULONG ms) {
  for (ULONG i = 0; i < ms / 5 + 1; ++i) {
    TID t = tid;
    const APIRET rc = DosWaitThread(&t, DCWW_NOWAIT);
    if (rc != ERROR_THREAD_NOT_TERMINATED) return rc;
    DosSleep(5);
  }
  return ERROR_THREAD_NOT_TERMINATED;
}

// Waits for a thread that may have ended already: DCWW_WAIT answers 0, or
// 309 when it was over before the call; afterwards NOWAIT must say 309.
inline APIRET WaitGone(TID tid) {
  TID t = tid;
  const APIRET rc = DosWaitThread(&t, DCWW_WAIT);
  if (rc != NO_ERROR && rc != ERROR_INVALID_THREADID) return rc;
  t = tid;
  return DosWaitThread(&t, DCWW_NOWAIT) == ERROR_INVALID_THREADID ? NO_ERROR : ERROR_THREAD_NOT_TERMINATED;
}

}  // namespace cptest
