// What a mutex semaphore's state says: its owner and request count; a
// fixture with a fresh mutex per test; a thread that holds the mutex a while.
#pragma once

#include <gtest/gtest.h>

#include "os2cp.h"

struct MutexState {
  TID tid = 0;
  ULONG cRequests = 0;
};

inline MutexState QueryMutex(HMTX hmtx) {
  MutexState st;
  PID pid = 0;
  if (DosQueryMutexSem(hmtx, &pid, &st.tid, &st.cRequests) != NO_ERROR) st = MutexState{};
  return st;
}

inline ULONG Requests(HMTX hmtx) { return QueryMutex(hmtx).cRequests; }
inline TID Owner(HMTX hmtx) { return QueryMutex(hmtx).tid; }

class MutexTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx, 0, FALSE), NO_ERROR); }
  void TearDown() override { DosCloseMutexSem(hmtx); }
  HMTX hmtx = 0;
};

// Another thread takes the mutex and says so; it then lets go after msHold,
// or ends at once without releasing it (msHold 0: the owner dies).
struct MutexHolder {
  HMTX hmtx = 0;
  HEV hevHolding = 0;
  ULONG msHold = 0;
};

inline void HoldMutex(MutexHolder* p) {
  DosRequestMutexSem(p->hmtx, SEM_INDEFINITE_WAIT);
  DosPostEventSem(p->hevHolding);
  if (!p->msHold) return;
  DosSleep(p->msHold);
  DosReleaseMutexSem(p->hmtx);
}
