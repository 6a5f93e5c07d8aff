// SIGINT, SIGTERM, SIGHUP: XCPT_SIGNAL on the chain, then the interrupt
// routine; without one the process ends as the signal would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "CpTestUtil.h"
#include "os2cp.h"

namespace {

using cptest::CHandler;

// These are globals because the interrupt routine is a plain function that receives nothing but
// the code.
HEV g_hevInterrupt;
std::atomic<ULONG> g_ulInterrupt;
std::atomic<int> g_cInterrupts;

// Posts last, so that a test woken by the event finds the code and the count already stored.
void OnInterrupt(ULONG ul) {
  g_ulInterrupt = ul;
  g_cInterrupts.fetch_add(1);
  DosPostEventSem(g_hevInterrupt);
}

class Interrupt : public testing::Test {
 protected:
  // The event and the cleared counters have to be ready before the routine is installed, since a
  // signal could run it from then on.
  void SetUp() override {
    ASSERT_EQ(DosCreateEventSem(nullptr, &g_hevInterrupt, 0, FALSE), NO_ERROR);
    g_cInterrupts = 0;
    g_ulInterrupt = 0;
    ASSERT_EQ(DosSetInterruptRoutine(OnInterrupt), NO_ERROR);
  }
  // Takes the routine out first, so that it cannot post an event that is already closed.
  void TearDown() override {
    DosSetInterruptRoutine(nullptr);
    DosCloseEventSem(g_hevInterrupt);
  }
};

// ulCode is expected twice: as the routine's argument and as the exception's only parameter.
struct SignalCase {
  const char* pszName;
  int sig;
  ULONG ulCode;
};

class InterruptSignal : public Interrupt, public testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptSignal, ReachesChainThenRoutine) {
  CHandler handler;  // sees it, continues the search
  ASSERT_EQ(kill(getpid(), GetParam().sig), 0);
  // The chain is searched before the routine runs, so once the event is posted the handler's
  // record is complete too.
  ASSERT_EQ(DosWaitEventSem(g_hevInterrupt, 5000), NO_ERROR);
  EXPECT_EQ(g_ulInterrupt.load(), GetParam().ulCode);
  EXPECT_EQ(g_cInterrupts.load(), 1);
  EXPECT_EQ(handler.cCalls.load(), 1);
  EXPECT_EQ(handler.repLast.ExceptionNum, XCPT_SIGNAL);
  EXPECT_EQ(handler.repLast.cParameters, 1u);
  EXPECT_EQ(handler.repLast.ExceptionInfo[0], GetParam().ulCode);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptSignal,
                         testing::Values(SignalCase{"Int", SIGINT, XCPT_SIGNAL_INTR},
                                         SignalCase{"Term", SIGTERM, XCPT_SIGNAL_KILLPROC},
                                         SignalCase{"Hup", SIGHUP, XCPT_SIGNAL_BREAK}),
                         [](const testing::TestParamInfo<SignalCase>& i) { return i.param.pszName; });

// XCPT_CONTINUE_EXECUTION ends the search at this handler, and the signal counts as dealt with.
// That the routine stays out can only be seen by letting a short wait time out.
TEST_F(Interrupt, HandlerThatContinuesKeepsRoutineFromRunning) {
  CHandler handler(nullptr, 'H', XCPT_CONTINUE_EXECUTION);
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  EXPECT_EQ(DosWaitEventSem(g_hevInterrupt, 200), ERROR_TIMEOUT);
  EXPECT_EQ(handler.cCalls.load(), 1);
  EXPECT_EQ(g_cInterrupts.load(), 0);
}

TEST_F(Interrupt, LayerThreadsBlockThem) {
  // A signal sent to a layer thread stays pending there (and is dropped when
  // the thread ends): it never reaches the thread's handlers.
  static std::atomic<int> cCalls;
  static std::atomic<bool> fAllBlocked;
  static HEV hevGo;
  static pthread_t th;
  // A start value that cannot pass for the expected 0, in case the thread never gets to store its
  // count.
  cCalls = -1;
  fAllBlocked = false;
  ASSERT_EQ(DosCreateEventSem(nullptr, &hevGo, 0, FALSE), NO_ERROR);
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    CHandler handler;
    sigset_t set;
    // With no new set given, pthread_sigmask changes nothing and only reads the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &set);
    fAllBlocked = sigismember(&set, SIGINT) == 1 && sigismember(&set, SIGTERM) == 1 &&
                  sigismember(&set, SIGHUP) == 1;
    th = pthread_self();
    DosPostEventSem(hevGo);
    // Keeps the thread, and with it the ID in th, alive while the signal is sent, and leaves time
    // for a wrong delivery to show.
    DosSleep(150);
    cCalls = handler.cCalls.load();
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(hevGo, 5000), NO_ERROR);
  // Aims at that one thread, whereas kill would let the kernel choose a thread that does not block
  // the signal.
  EXPECT_EQ(pthread_kill(th, SIGINT), 0);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_TRUE(fAllBlocked.load());
  EXPECT_EQ(cCalls.load(), 0);
  EXPECT_EQ(g_cInterrupts.load(), 0);
  DosCloseEventSem(hevGo);
}

// Writes straight to descriptor 2 without buffering, so the text is out even if the process dies
// right after.
void Say(const char* psz) {
  const ssize_t n = write(2, psz, std::strlen(psz));
  (void)n;
}

TEST(InterruptDeath, WithoutRoutineEndsAsTheSignalAfterExitList) {
  // This style starts the test program afresh for the child instead of only forking, which matters
  // in a process that may have several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must die from SIGTERM itself, not merely exit. The anchored pattern demands the exit
  // list first, then the hook, each once.
  EXPECT_EXIT(
      {
        DosExitList(EXLST_ADD, [](ULONG ul) { Say(ul == TC_KILLPROCESS ? "[exitlist:kill]" : "[exitlist:?]"); });
        DosAddRestoreHook([] { Say("[hook]"); });
        kill(getpid(), SIGTERM);
        DosSleep(5000);
      },
      testing::KilledBySignal(SIGTERM), "^\\[exitlist:kill\\]\\[hook\\]$");
}

// The default action of either signal would kill the process, so reaching _exit(12) shows that
// both are ignored.
TEST(InterruptDeath, PipeAndFileSizeSignalsAreIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        raise(SIGPIPE);
        raise(SIGXFSZ);
        _exit(12);
      },
      testing::ExitedWithCode(12), "");
}

}  // namespace
