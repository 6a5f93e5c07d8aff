// Hardware faults and DosRaiseException through the registration chain.
#include <gtest/gtest.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "CpTestUtil.h"
#include "os2chain.h"
#include "os2cp.h"

namespace {

using cptest::CEventLog;
using cptest::CHandler;

// A page without access; a handler makes it writable and continues.
struct GuardedPage {
  char* pc;
  GuardedPage() {
    // PROT_NONE makes a read fault as well as a write, so one page serves both access cases. Being
    // an anonymous mapping, it holds zeros once it is opened up.
    pc = static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  }
  ~GuardedPage() { munmap(pc, 4096); }
};

// RepairPage is a plain function and finds the page through this pointer, so a test sets it before
// the first access. It is valid only as long as that test's local page.
GuardedPage* g_pPage;

// Opens the page and has the faulting instruction run again, which now succeeds. Without the
// mprotect the retry would fault once more. Other exception numbers are passed on to the next
// handler.
ULONG RepairPage(CHandler*, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) {
  if (prep->ExceptionNum != XCPT_ACCESS_VIOLATION) return XCPT_CONTINUE_SEARCH;
  mprotect(g_pPage->pc, 4096, PROT_READ | PROT_WRITE);
  return XCPT_CONTINUE_EXECUTION;
}

struct AccessCase {
  const char* pszName;
  bool fWrite;
};

class AccessViolation : public testing::TestWithParam<AccessCase> {};

// Makes a single one-byte access; volatile keeps the compiler from dropping it. Offset 24 instead
// of 0 lets the checks tell the exact fault address from the start of the page.
void TouchPage(bool fWrite, int* piRead) {
  volatile char* pv = g_pPage->pc + 24;
  if (fWrite)
    *pv = 5;
  else
    *piRead = *pv;
}

// A copy of what a handler recorded, so that a thread can leave the result behind when its
// CHandler goes away with its stack.
struct FaultSeen {
  int cCalls;
  ULONG ulNum;
  ULONG_PTR ulAccess;
  ULONG_PTR ulAddress;
  ULONG cParameters;
  PVOID pvExceptionAddress;
  ULONG_PTR ulEip;
};

// For an access violation, ExceptionInfo[0] carries the kind of access and ExceptionInfo[1] the
// data address touched.
FaultSeen Seen(const CHandler& h) {
  return FaultSeen{h.cCalls.load(), h.repLast.ExceptionNum, h.repLast.ExceptionInfo[0],
                   h.repLast.ExceptionInfo[1], h.repLast.cParameters, h.repLast.ExceptionAddress,
                   h.ctxLast.ctx_RegEip};
}

void CheckAccessFault(const FaultSeen& s, bool fWrite) {
  // One call means that the repaired access went through at the first retry.
  EXPECT_EQ(s.cCalls, 1);
  EXPECT_EQ(s.ulNum, XCPT_ACCESS_VIOLATION);
  EXPECT_EQ(s.cParameters, 2u);
  EXPECT_EQ(s.ulAccess, fWrite ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS);
  EXPECT_EQ(s.ulAddress, ULONG_PTR(g_pPage->pc + 24));
  EXPECT_NE(s.pvExceptionAddress, nullptr);
  // Both name the faulting instruction: the address in the record must agree with the instruction
  // pointer in the context. The data address is checked separately above.
  EXPECT_EQ(ULONG_PTR(s.pvExceptionAddress), s.ulEip);
}

TEST_P(AccessViolation, ReachesHandlerWithAddressOnMainThread) {
  GuardedPage page;
  g_pPage = &page;
  CHandler outer(nullptr, 'O');  // not reached: the inner one continues
  CHandler handler;
  handler.pfnOnCall = RepairPage;
  // Starts at a value the page cannot deliver, so the 0 expected below proves that the read was
  // completed.
  int iRead = -1;
  TouchPage(GetParam().fWrite, &iRead);
  CheckAccessFault(Seen(handler), GetParam().fWrite);
  EXPECT_EQ(outer.cCalls.load(), 0);
  // The results show that the access was run again and not skipped: the write left its 5, the read
  // fetched 0 from the fresh page.
  if (GetParam().fWrite) {
    EXPECT_EQ(page.pc[24], 5);
  } else {
    EXPECT_EQ(iRead, 0);
  }
}

TEST_P(AccessViolation, ReachesHandlerOnLayerThread) {
  GuardedPage page;
  g_pPage = &page;
  // The thread procedure is a lambda without captures, as it must convert to a function pointer,
  // so it shares data through statics.
  static FaultSeen seen;
  static bool fWrite;
  // Assigned on each run, because an initialiser on the static would keep the first parameter's
  // value.
  fWrite = GetParam().fWrite;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    CHandler handler;
    handler.pfnOnCall = RepairPage;
    int iRead;
    TouchPage(fWrite, &iRead);
    seen = Seen(handler);
  }, 0, 0, 0), NO_ERROR);
  // The thread writes seen, so it is read only after the thread is gone; no lock is needed.
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  CheckAccessFault(seen, GetParam().fWrite);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AccessViolation,
                         testing::Values(AccessCase{"Write", true}, AccessCase{"Read", false}),
                         [](const testing::TestParamInfo<AccessCase>& i) { return i.param.pszName; });

#if defined(__x86_64__)

// Where the handlers jump to. The faulting thread must have filled it with sigsetjmp, in a frame
// that is still active, before it faults.
sigjmp_buf g_jmp;

// Leaves the fault by siglongjmp (mask saved), as a recovery would.
ULONG JumpOut(CHandler*, PEXCEPTIONREPORTRECORD, PCONTEXTRECORD) { siglongjmp(g_jmp, 1); }

// Divides edx:eax by the operand: cltd extends the 1 into edx, and the zero divisor raises the
// fault. The same division in C++ would be undefined and could be optimised away.
void DivideByZero() {
  int iZero = 0;
  __asm__ volatile("movl $1, %%eax\n\tcltd\n\tidivl %0" : : "r"(iZero) : "eax", "edx", "cc");
}
void IllegalInstruction() { __asm__ volatile("ud2"); }

struct FaultCase {
  const char* pszName;
  void (*pfn)();
  ULONG ulExpected;
};

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, ReachesHandlerWithItsNumber) {
  CHandler handler;
  handler.pfnOnCall = JumpOut;
  // The first pass returns 0 and faults; JumpOut then makes sigsetjmp return 1, which skips the
  // branch. The argument 1 saves the signal mask, so that the jump restores it. Otherwise the
  // fault signal could stay blocked and the second fault would end the process.
  if (sigsetjmp(g_jmp, 1) == 0) {
    GetParam().pfn();
    ADD_FAILURE() << "no fault";
  }
  EXPECT_EQ(handler.cCalls.load(), 1);
  EXPECT_EQ(handler.ulLastNum.load(), GetParam().ulExpected);
  // The handler can be reached again: the fault signal is not left blocked.
  if (sigsetjmp(g_jmp, 1) == 0) GetParam().pfn();
  EXPECT_EQ(handler.cCalls.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Fault,
                         testing::Values(FaultCase{"IntegerDivide", DivideByZero, XCPT_INTEGER_DIVIDE_BY_ZERO},
                                         FaultCase{"Illegal", IllegalInstruction, XCPT_ILLEGAL_INSTRUCTION}),
                         [](const testing::TestParamInfo<FaultCase>& i) { return i.param.pszName; });

// After a handler left a fault by siglongjmp, the thread is out of signal
// context again: its blocking calls end it when it is killed.
TEST(FaultRecovery, KillStillActsAfterSiglongjmp) {
  static CEventLog log;
  static HEV hevRecovered;
  // The static log outlives the test, so a repeated run would find the old marks.
  log.Clear();
  ASSERT_EQ(DosCreateEventSem(nullptr, &hevRecovered, 0, FALSE), NO_ERROR);
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    CHandler handler(&log, 'H');
    handler.pfnOnCall = [](CHandler*, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) -> ULONG {
      // Jumps for the fault only. The termination exception comes through this handler too and
      // must travel on; a jump there would bring the thread back to the post and the sleep.
      if (prep->ExceptionNum == XCPT_ILLEGAL_INSTRUCTION) siglongjmp(g_jmp, 1);
      return XCPT_CONTINUE_SEARCH;
    };
    if (sigsetjmp(g_jmp, 1) == 0) IllegalInstruction();
    DosPostEventSem(hevRecovered);
    // Far longer than the waits of the test, so a thread that is not ended by the kill shows up as
    // a failure. An 'X' would mean that the sleep ran to its end.
    DosSleep(10000);
    log.Add('X');
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(DosWaitEventSem(hevRecovered, 5000), NO_ERROR);
  EXPECT_EQ(DosKillThread(tid), NO_ERROR);
  // This error is the wanted answer: the id no longer names a thread.
  EXPECT_EQ(cptest::WaitEnded(tid, 3000), ERROR_INVALID_THREADID);
  EXPECT_EQ(log.Text(), "HH");  // the fault, then the termination
  DosCloseEventSem(hevRecovered);
}

// A stack overflow on a layer thread: the fault is dispatched on the
// alternate signal stack, the handler at the thread's base gets it.
volatile int g_iDepthLimit = 1 << 30;  // never reached: the stack ends first

// Both ends of the array are used after the inner call returns, which keeps the frame alive and
// the recursion from becoming a loop. Each level takes a little over 1 KB, so the stack pointer
// cannot step across the guard unnoticed.
int Recurse(int i) {
  volatile char ach[1024];  // frames well below the guard's size
  ach[0] = char(i);
  ach[sizeof ach - 1] = char(i);
  // The limit is volatile, so the compiler cannot conclude that the recursion has no end.
  if (i >= g_iDepthLimit) return 0;
  return Recurse(i + 1) + ach[0] + ach[sizeof ach - 1];
}

TEST(StackOverflow, ReachesHandlerOnLayerThread) {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer a later thread that reuses this stack finds its
  // thread descriptor overwritten after the siglongjmp out of the overflow;
  // the normal build runs this case.
  GTEST_SKIP() << "stack overflow and siglongjmp under AddressSanitizer";
#endif
  static std::atomic<ULONG> ulNum;
  static std::atomic<bool> fBelowStack;
  static sigjmp_buf jmpOverflow;
  ulNum = 0;
  fBelowStack = false;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    CHandler handler;
    handler.pfnOnCall = [](CHandler*, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) -> ULONG {
      ulNum = prep->ExceptionNum;
      PTIB ptib;
      DosGetInfoBlocks(&ptib, nullptr);
      // The fault address lies at the low end of the stack (its guard).
      const char* pc = reinterpret_cast<const char*>(prep->ExceptionInfo[1]);
      // Accepts addresses from 1 MB below tib_pstack up to, but not including, 64 KB above it. A
      // fault 4096 bytes below passes; one exactly 65536 bytes above does not.
      fBelowStack = pc < static_cast<const char*>(ptib->tib_pstack) + 64 * 1024 &&
                    pc >= static_cast<const char*>(ptib->tib_pstack) - 1024 * 1024;
      // Returning is no way out here: the faulting instruction would run again on a stack that is
      // still full. The jump drops all the frames of Recurse at once.
      siglongjmp(jmpOverflow, 1);
    };
    if (sigsetjmp(jmpOverflow, 1) == 0) Recurse(0);
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(ulNum.load(), XCPT_ACCESS_VIOLATION);
  EXPECT_TRUE(fBelowStack.load());
}

// On x86, int3 is a trap: the saved instruction pointer is already past it, so continuing with an
// unchanged context goes on with the next statement.
TEST(Breakpoint, ContinueExecutionResumesAfterIt) {
  CHandler handler(nullptr, 'H', XCPT_CONTINUE_EXECUTION);
  __asm__ volatile("int3");
  EXPECT_EQ(handler.cCalls.load(), 1);
  EXPECT_EQ(handler.ulLastNum.load(), XCPT_BREAKPOINT);
}

// A handler that changes the context: the thread resumes where it says.
ULONG Redirect(CHandler*, PEXCEPTIONREPORTRECORD, PCONTEXTRECORD pctx) {
  pctx->ctx_RegEax = 0x5A5A;
  // An illegal instruction leaves the pointer on itself, so without this step the thread would
  // fault again without end.
  pctx->ctx_RegEip += 2;  // past the 2-byte ud2
  return XCPT_CONTINUE_EXECUTION;
}

TEST(FaultContext, HandlerChangesAreApplied) {
  CHandler handler;
  handler.pfnOnCall = Redirect;
  unsigned long ulEax = 0;
  // eax is cleared before the fault and stored after it, so only the handler's value can arrive in
  // ulEax. All three instructions sit in one asm block, which keeps the compiler from placing code
  // between them.
  __asm__ volatile("xorl %%eax, %%eax\n\tud2\n\tmovq %%rax, %0" : "=r"(ulEax) : : "rax");
  EXPECT_EQ(ulEax, 0x5A5Au);
  EXPECT_EQ(handler.cCalls.load(), 1);
}

#endif  // __x86_64__

TEST(RaiseException, ContinuableReturnsZeroAfterInnermostFirst) {
  CEventLog log;
  CHandler outer(&log, 'O', XCPT_CONTINUE_EXECUTION);
  CHandler middle(&log, 'M', XCPT_CONTINUE_SEARCH);
  // Constructed last, so called first. 'I' and 'M' pass the exception on, and 'O' ends the search
  // by continuing, which lets DosRaiseException return.
  CHandler inner(&log, 'I', XCPT_CONTINUE_SEARCH);
  EXCEPTIONREPORTRECORD rep{};
  rep.ExceptionNum = 0xE0001234;
  rep.cParameters = 2;
  rep.ExceptionInfo[0] = 11;
  rep.ExceptionInfo[1] = 22;
  EXPECT_EQ(DosRaiseException(&rep), NO_ERROR);
  EXPECT_EQ(log.Text(), "IMO");
  EXPECT_EQ(outer.repLast.ExceptionNum, 0xE0001234u);
  EXPECT_EQ(outer.repLast.cParameters, 2u);
  EXPECT_EQ(outer.repLast.ExceptionInfo[1], 22u);
  // The caller left this field null, so the address was filled in while raising.
  EXPECT_NE(outer.repLast.ExceptionAddress, nullptr);
}

TEST(RaiseException, BadRecords) {
  EXPECT_EQ(DosRaiseException(nullptr), ERROR_INVALID_PARAMETER);
  EXCEPTIONREPORTRECORD rep{};
  rep.cParameters = 5;
  EXPECT_EQ(DosRaiseException(&rep), ERROR_INVALID_PARAMETER);
}

// Writes straight to standard error, which the death tests match. Nothing is buffered, so marks
// keep their order and survive an end of the process without a flush.
void Say(const char* psz) {
  const ssize_t n = write(2, psz, std::strlen(psz));
  (void)n;
}

TEST(RaiseExceptionDeath, UnhandledEndsWithCode3AfterExitList) {
  // This style starts the test program anew for the child instead of only forking, so the child
  // does not inherit a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends, so it also proves that DosRaiseException did not come
  // back: "[returned]" would break the match.
  EXPECT_EXIT(
      {
        DosExitList(EXLST_ADD, [](ULONG ul) { Say(ul == TC_TRAP ? "[exitlist:trap]" : "[exitlist:?]"); });
        CHandler handler;  // answers "continue search"
        EXCEPTIONREPORTRECORD rep{};
        rep.ExceptionNum = 0xC004FFFF;
        rep.fHandlerFlags = EH_NONCONTINUABLE;
        DosRaiseException(&rep);
        Say("[returned]");
      },
      testing::ExitedWithCode(3), "^\\[exitlist:trap\\]$");
}

TEST(RaiseExceptionDeath, ContinuedNonContinuableRaisesAgainThenEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CHandler handler(nullptr, 'H', XCPT_CONTINUE_EXECUTION);
        handler.pfnOnCall = [](CHandler*, PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD) -> ULONG {
          if (prep->ExceptionNum == 0xC004FFFF) Say("[first]");
          // The second exception refers to the first through its nested record, which is tested
          // for null before its number is read.
          if (prep->ExceptionNum == XCPT_NONCONTINUABLE_EXCEPTION && prep->NestedExceptionReportRecord &&
              prep->NestedExceptionReportRecord->ExceptionNum == 0xC004FFFF)
            Say("[noncontinuable]");
          // Given twice: for the first exception, which may not be continued and so leads to the
          // second, and for the second, after which the process ends with code 3.
          return XCPT_CONTINUE_EXECUTION;
        };
        EXCEPTIONREPORTRECORD rep{};
        rep.ExceptionNum = 0xC004FFFF;
        rep.fHandlerFlags = EH_NONCONTINUABLE;
        DosRaiseException(&rep);
        Say("[returned]");
      },
      testing::ExitedWithCode(3), "^\\[first\\]\\[noncontinuable\\]$");
}

// The same end as for an unhandled raised exception, here from a real write fault; the pattern
// also fixes the order, exit list before restore hooks.
TEST(FaultDeath, UnhandledFaultEndsWithCode3AfterExitListAndHooks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        DosExitList(EXLST_ADD, [](ULONG ul) { Say(ul == TC_TRAP ? "[exitlist:trap]" : "[exitlist:?]"); });
        DosAddRestoreHook([] { Say("[hook]"); });
        CHandler handler;
        GuardedPage page;
        *reinterpret_cast<volatile int*>(page.pc) = 1;
      },
      testing::ExitedWithCode(3), "^\\[exitlist:trap\\]\\[hook\\]$");
}

// Registration without a call into the layer keeps the chain the library
// sees: the records of both ways link up innermost first, the thread's
// information block points at the innermost, and removing an outer record
// inline drops the records after it as the library call does.
PEXCEPTIONREGISTRATIONRECORD ChainOfThisThread() {
  PTIB ptib = nullptr;
  DosGetInfoBlocks(&ptib, nullptr);
  return ptib ? static_cast<PEXCEPTIONREGISTRATIONRECORD>(ptib->tib_pexchain) : nullptr;
}

ULONG NeverCalled(PEXCEPTIONREPORTRECORD, PEXCEPTIONREGISTRATIONRECORD, PCONTEXTRECORD, PVOID) {
  return XCPT_CONTINUE_SEARCH;
}

TEST(ExceptionChainInline, MixesWithTheLibraryCalls) {
  // b and c are copied while prev_structure is still null, so the links checked below come from
  // the registrations alone.
  EXCEPTIONREGISTRATIONRECORD a = {nullptr, NeverCalled}, b = a, c = a;
  // The main thread's chain need not be empty here, so the test compares with whatever head it
  // finds.
  const PEXCEPTIONREGISTRATIONRECORD pBefore = ChainOfThisThread();
  DosSetExceptionHandlerInline(&a);
  EXPECT_EQ(a.prev_structure, pBefore);
  ASSERT_EQ(DosSetExceptionHandler(&b), NO_ERROR);
  DosSetExceptionHandlerInline(&c);
  EXPECT_EQ(ChainOfThisThread(), &c);
  EXPECT_EQ(c.prev_structure, &b);
  EXPECT_EQ(b.prev_structure, &a);
  EXPECT_EQ(DosUnsetExceptionHandlerInline(&c), NO_ERROR);
  EXPECT_EQ(ChainOfThisThread(), &b);
  // Links c again in front of b, giving c, b, a, pBefore, so that removing a has two inner records
  // to drop.
  ASSERT_EQ(DosSetExceptionHandler(&c), NO_ERROR);
  EXPECT_EQ(DosUnsetExceptionHandlerInline(&a), NO_ERROR);  // outer: b and c go too
  EXPECT_EQ(ChainOfThisThread(), pBefore);
  // a left the chain with the call above, so a second removal is refused.
  EXPECT_EQ(DosUnsetExceptionHandlerInline(&a), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosUnsetExceptionHandlerInline(nullptr), ERROR_INVALID_PARAMETER);
}

TEST(ExceptionChainInline, AThreadsFirstRecordEndsTheChain) {
  static PEXCEPTIONREGISTRATIONRECORD s_pPrev;
  static PEXCEPTIONREGISTRATIONRECORD s_pSeen;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) {
    EXCEPTIONREGISTRATIONRECORD r = {nullptr, NeverCalled};
    DosSetExceptionHandlerInline(&r);
    s_pPrev = r.prev_structure;
    // Serves as a yes or no: null unless r was the head. The test compares the pointer but never
    // follows it, as r is gone by then.
    s_pSeen = ChainOfThisThread() == &r ? &r : nullptr;
    DosUnsetExceptionHandlerInline(&r);
  }, 0, 0, 0), NO_ERROR);
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  // An empty chain is marked by END_OF_CHAIN, which r took over as its predecessor.
  EXPECT_EQ(s_pPrev, END_OF_CHAIN);
  EXPECT_NE(s_pSeen, nullptr);
}

}  // namespace
