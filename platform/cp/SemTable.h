// The table of event and mutex semaphores.
//
// A handle is (generation << 16) | index, index 1..4096: a closed handle
// stays invalid (ERROR_INVALID_HANDLE) even when its slot is used again.
// Semaphore objects are never freed, only reused, so that a stale handle can
// always be checked safely. Names ("\SEM32\...", any case) are process-local;
// DC_SEM_SHARED is accepted and has no further effect.
#pragma once

#include <pthread.h>

#include <string>

#include "os2cp.h"

namespace cp {

enum ESemType { SEM_EVENT = 1, SEM_MUTEX = 2 };

struct Sem {
  pthread_mutex_t mtx;  // guards everything below except the table fields
  pthread_cond_t cv;    // monotonic clock
  // Changed under both the table lock and mtx.
  ULONG ulGen;
  bool fInUse;
  ESemType eType;
  std::string sName;  // upper case, empty for an unnamed semaphore
  ULONG cOpen;
  // Under mtx.
  ULONG cWaiters;
  ULONG cPosts;     // event: posts since the last reset
  ULONG ulPostGen;  // event: incremented on every post (wakes the waiters)
  TID tidOwner;     // mutex: 0 when free
  ULONG ulOwnerGen;
  ULONG cRequests;
  bool fOwnerDied;
};

// Holds a semaphore's lock for a scope (also while the stack unwinds).
class CSemLock {
 public:
  explicit CSemLock(Sem* p) : p_(p) {}
  ~CSemLock() { pthread_mutex_unlock(&p_->mtx); }
  CSemLock(const CSemLock&) = delete;
  CSemLock& operator=(const CSemLock&) = delete;

 private:
  Sem* p_;
};

// Creates a semaphore of type e (open count 1), locked; the caller fills in
// the type's state and unlocks. Errors: 87, 123 (bad name), 285 (name in
// use), 100 (table full).
APIRET SemCreate(ESemType e, PCSZ pszName, ULONG* ph, Sem** pps);
// The open semaphore of handle h and type e, locked; null when the handle
// is not open (answer ERROR_INVALID_HANDLE).
Sem* SemLockHandle(ULONG h, ESemType e);
// Opens by name (pszName set) or by the handle in *ph: open count + 1.
APIRET SemOpen(ESemType e, PCSZ pszName, ULONG* ph);
// Closes one reference. With waiters, or when it is the last reference and
// fBusy(sem) holds (under the lock), the answer is ERROR_SEM_BUSY and
// nothing changes.
APIRET SemClose(ULONG h, ESemType e, bool (*fBusy)(const Sem*));
// Calls fn(sem) for every semaphore in use of type e, each locked.
void SemForEach(ESemType e, void (*fn)(Sem*, void*), void* pv);

}  // namespace cp
