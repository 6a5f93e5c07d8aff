// The blocking calls of this part end a thread killed by DosKillThread:
// DosConnectNPipe waiting for a client, DosRead waiting on a pipe, DosBeep's
// wait. The killed thread unwinds (its destructors run).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "TempDir.h"
#include "os2cp.h"

namespace {

struct Blocked {
  std::atomic<bool> fStarted{false};
  std::atomic<bool> fUnwound{false};
  std::atomic<bool> fReturned{false};
  APIRET (*pfnCall)(Blocked*) = nullptr;
  ULONG ulHandle = 0;
};

struct SetOnUnwind {
  std::atomic<bool>* pf;
  ~SetOnUnwind() { pf->store(true); }
};

void BlockedThread(ULONG_PTR ul) {
  Blocked* p = reinterpret_cast<Blocked*>(ul);
  SetOnUnwind guard{&p->fUnwound};
  p->fStarted.store(true);
  p->pfnCall(p);
  p->fReturned.store(true);
}

// Starts the call on a layer thread, lets it block, kills it and checks
// that it ended inside the call with its stack unwound.
void ExpectKillEndsCall(Blocked* p) {
  TID tid = 0;
  ASSERT_EQ(NO_ERROR, DosCreateThread(&tid, BlockedThread, reinterpret_cast<ULONG_PTR>(p), 0, 65536));
  while (!p->fStarted.load()) DosSleep(1);
  DosSleep(100);  // inside the blocking call by now
  EXPECT_EQ(ERROR_THREAD_NOT_TERMINATED, DosWaitThread(&tid, DCWW_NOWAIT));
  ASSERT_EQ(NO_ERROR, DosKillThread(tid));
  EXPECT_EQ(NO_ERROR, DosWaitThread(&tid, DCWW_WAIT));
  EXPECT_TRUE(p->fUnwound.load());
  EXPECT_FALSE(p->fReturned.load());
}

TEST(Kill, EndsDosConnectNPipeWaitingForAClient) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  std::string name = "\\PIPE\\KillTest" + std::to_string(getpid());
  HPIPE h = 0;
  ASSERT_EQ(NO_ERROR, DosCreateNPipe(name.c_str(), &h, NP_ACCESS_OUTBOUND, 1, 65536, 65536, 10000));
  Blocked b;
  b.ulHandle = h;
  b.pfnCall = [](Blocked* p) { return DosConnectNPipe(p->ulHandle); };
  ExpectKillEndsCall(&b);
  DosClose(h);
  DosDeleteNPipe(name.c_str());
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(Kill, EndsDosReadWaitingOnAPipe) {
  int afd[2];
  ASSERT_EQ(0, pipe(afd));
  Blocked b;
  b.ulHandle = static_cast<ULONG>(afd[0]);
  b.pfnCall = [](Blocked* p) {
    char c;
    ULONG cb = 0;
    return DosRead(p->ulHandle, &c, 1, &cb);
  };
  ExpectKillEndsCall(&b);
  close(afd[0]);
  close(afd[1]);
}

TEST(Kill, EndsDosBeepsWait) {
  Blocked b;
  b.pfnCall = [](Blocked*) { return DosBeep(1000, 60000); };
  ExpectKillEndsCall(&b);
}

}  // namespace
