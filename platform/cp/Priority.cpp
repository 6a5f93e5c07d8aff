// DosSetPriority: OS/2 priority classes and levels, recorded for the thread
// information block and applied where Linux permits.
//
// A class other than PRTYC_NOCHANGE sets the class and the level to delta
// (clamped to 0..31); PRTYC_NOCHANGE adds delta to the current level. The
// thread information block shows class << 8 | level. On Linux: idle time is
// SCHED_IDLE; regular and foreground server are SCHED_OTHER with a nice
// value a little below 0 for higher levels; time critical is SCHED_FIFO
// (needs privileges; without them the thread keeps SCHED_OTHER with a lower
// nice value, where that is granted, and nothing is said: the run goes on).
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Priority.h"
#include "Sync.h"

namespace cp {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SONILO_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SONILO_SANITIZER_RUNTIME 1
#endif
#endif

#if defined(SONILO_SANITIZER_RUNTIME) || defined(SONILO_NO_REALTIME)
constexpr bool kRealTime = false;
#else
constexpr bool kRealTime = true;
#endif

ULONG ClampLevel(LONG l) { return l < 0 ? 0 : l > 31 ? 31 : ULONG(l); }

void Apply(pthread_t th, pid_t ktid, ULONG ulClass, ULONG ulLevel) {
  if (ktid == 0) return;  // not running yet: it applies the record itself
  sched_param sp{};
  switch (ulClass) {
    case PRTYC_IDLETIME:
      pthread_setschedparam(th, SCHED_IDLE, &sp);
      break;
    case PRTYC_TIMECRITICAL: {
      const int iMin = sched_get_priority_min(SCHED_FIFO);
      const int iMax = sched_get_priority_max(SCHED_FIFO);
      // Levels 0..31 on the lower part of the real-time range.
      sp.sched_priority = iMin + int(ulLevel) * (iMax - iMin > 62 ? 2 : 1);
      if (sp.sched_priority > iMax) sp.sched_priority = iMax;
      if (kRealTime && pthread_setschedparam(th, SCHED_FIFO, &sp) == 0) break;
      sp.sched_priority = 0;
      pthread_setschedparam(th, SCHED_OTHER, &sp);
      setpriority(PRIO_PROCESS, id_t(ktid), -10 - int(ulLevel) / 4);
      break;
    }
    case PRTYC_FOREGROUNDSERVER:
      pthread_setschedparam(th, SCHED_OTHER, &sp);
      setpriority(PRIO_PROCESS, id_t(ktid), -4 - int(ulLevel) / 8);
      break;
    default:  // regular
      pthread_setschedparam(th, SCHED_OTHER, &sp);
      setpriority(PRIO_PROCESS, id_t(ktid), -int(ulLevel) / 8);
      break;
  }
}

}  // namespace

// Under the table lock: records the change and applies it.
void Change(ThreadSlot* p, ULONG ulClass, LONG lDelta) {
  if (ulClass == PRTYC_NOCHANGE) {
    p->ulLevel = ClampLevel(LONG(p->ulLevel) + lDelta);
  } else {
    p->ulClass = ulClass;
    p->ulLevel = ClampLevel(lDelta);
  }
  __atomic_store_n(&p->tib2.tib2_ulpri, (p->ulClass << 8) | p->ulLevel, __ATOMIC_RELAXED);
  Apply(p->thread, p->ktid, p->ulClass, p->ulLevel);
}

bool RealTimeAllowed() { return kRealTime; }

void ApplyRecordedPriority(ThreadSlot* p) {
  CLock lock(TableLock());
  Apply(p->thread, p->ktid, p->ulClass, p->ulLevel);
}

}  // namespace cp

extern "C" APIRET DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulID) {
  if (ulScope > PRTYS_THREAD) return ERROR_INVALID_SCOPE;
  if (ulClass > PRTYC_FOREGROUNDSERVER) return ERROR_INVALID_PRIORITY_CLASS;
  if (lDelta < -31 || lDelta > 31) return ERROR_INVALID_PRIORITY_DELTA;
  cp::ThreadSlot* pSelf = cp::CurrentThread();
  if (ulScope != PRTYS_THREAD && ulID != 0 && ulID != ULONG(getpid())) return ERROR_INVALID_PROCID;
  // Applied under the table lock: the threads cannot end meanwhile.
  cp::CLock lock(cp::TableLock());
  if (ulScope == PRTYS_THREAD) {
    cp::ThreadSlot* p = ulID == 0 ? pSelf : cp::FindRunning(ulID);
    if (!p) return ERROR_INVALID_THREADID;
    cp::Change(p, ulClass, lDelta);
    return NO_ERROR;
  }
  // The process (and its tree, which is the process here): every thread.
  for (TID tid = 1; tid <= cp::kMaxThreadId; ++tid) {
    if (cp::ThreadSlot* p = cp::FindRunning(tid)) cp::Change(p, ulClass, lDelta);
  }
  return NO_ERROR;
}
