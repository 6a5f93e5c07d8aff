// The thread table, IDs, per-thread flags and the bookkeeping at thread end.
#include "ThreadTable.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "ProcessEnd.h"
#include "SemInternal.h"
#include "SignalDepth.h"
#include "Sync.h"

namespace cp {

namespace {

ThreadSlot g_aSlots[kMaxThreadId + 1];  // index = ID; 0 unused
pthread_mutex_t g_mtxTable = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_cvEnded;
ULONG g_cEnded;
TID g_tidLastEnded;
ULONG g_cCounted;  // running thread 1 and DosCreateThread threads
pthread_key_t g_keyEnd;

__attribute__((tls_model("initial-exec"))) thread_local ThreadFlags t_flags;

// Under the table lock: the lowest free ID from tidFirst on, marked running.
ThreadSlot* TakeSlot(TID tidFirst, bool fCounted, bool fMadeByLayer) {
  for (TID tid = tidFirst; tid <= kMaxThreadId; ++tid) {
    ThreadSlot& s = g_aSlots[tid];
    if (s.fRunning) continue;
    s.tid = tid;
    ++s.ulGen;
    s.fRunning = true;
    s.fCounted = fCounted;
    s.fMadeByLayer = fMadeByLayer;
    s.ktid = 0;
    s.ulClass = PRTYC_REGULAR;
    s.ulLevel = 0;
    s.fKillPending.store(false);
    s.pfn = nullptr;
    s.ulArg = 0;
    s.ulExitResult = 0;
    s.cOwnedMutexes = 0;
    s.pvAltStack = nullptr;
    s.cbAltStack = 0;
    std::memset(&s.tib, 0, sizeof s.tib);
    std::memset(&s.tib2, 0, sizeof s.tib2);
    if (fCounted) ++g_cCounted;
    return &s;
  }
  return nullptr;
}

// Stack bounds of the calling thread into its TIB.
void FillStackBounds(ThreadSlot* p) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* pvLow = nullptr;
  size_t cb = 0;
  if (pthread_attr_getstack(&attr, &pvLow, &cb) == 0) {
    p->tib.tib_pstack = pvLow;
    p->tib.tib_pstacklimit = static_cast<char*>(pvLow) + cb;
  }
  pthread_attr_destroy(&attr);
}

// Gives the calling thread an alternate signal stack of our size unless it
// has one at least as large.
void EnsureAltStack(ThreadSlot* p) {
  stack_t cur;
  if (sigaltstack(nullptr, &cur) == 0 && !(cur.ss_flags & SS_DISABLE) && cur.ss_size >= kAltStackSize)
    return;
  if (!p->pvAltStack) {
    p->pvAltStack = MapAltStack(kAltStackSize);
    p->cbAltStack = p->pvAltStack ? kAltStackSize : 0;
  }
  if (!p->pvAltStack) return;
  stack_t ss;
  ss.ss_sp = static_cast<char*>(p->pvAltStack) + getpagesize();
  ss.ss_size = p->cbAltStack;
  ss.ss_flags = 0;
  sigaltstack(&ss, nullptr);
}

void ReleaseAltStack(ThreadSlot* p) {
  if (!p->pvAltStack) return;
  stack_t ss;
  std::memset(&ss, 0, sizeof ss);
  ss.ss_flags = SS_DISABLE;
  sigaltstack(&ss, nullptr);
  UnmapAltStack(p->pvAltStack, p->cbAltStack);
  p->pvAltStack = nullptr;
}

// Thread end (key destructor): runs after the thread's stack has unwound.
void OnThreadEnd(void* pv) {
  ThreadSlot* p = static_cast<ThreadSlot*>(pv);
  ThreadFlags& f = t_flags;
  if (p->cOwnedMutexes) MutexOwnerEnded(p->tid, p->ulGen);
  ReleaseAltStack(p);
  const ULONG ulResult = p->ulExitResult;
  bool fLast = false;
  {
    CLock lock(&g_mtxTable);
    p->fRunning = false;
    ++g_cEnded;
    g_tidLastEnded = p->tid;
    if (p->fCounted) fLast = --g_cCounted == 0;
    pthread_cond_broadcast(&g_cvEnded);
  }
  f.pSlot = nullptr;
  f.ulMustComplete = 0;
  if (fLast) EndProcess(ulResult);
}

// Under the table lock, which also guards the priority that another thread
// may change meanwhile.
void AttachLocked(ThreadSlot* p) {
  p->thread = pthread_self();
  p->ktid = gettid();
  __atomic_store_n(&p->tib2.tib2_ulpri, (p->ulClass << 8) | p->ulLevel, __ATOMIC_RELAXED);
}

void SetUpCurrent(ThreadSlot* p) {
  t_flags.pSlot = p;
  pthread_setspecific(g_keyEnd, p);
  // Layer threads run with cancellation disabled; the blocking calls enable
  // it while they wait (Cancel.h).
  int iOld;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &iOld);
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &iOld);
  p->tib.tib_ptib2 = &p->tib2;
  p->tib.tib_version = 20;
  p->tib.tib_ordinal = p->tid;
  p->tib2.tib2_ultid = p->tid;
  p->tib2.tib2_version = 20;
  // A thread that gets its ID inside a signal handler (a mutex request of a
  // trap handler on a foreign thread) goes without stack bounds and our
  // alternate stack: both would allocate, and the stack in use cannot be
  // replaced.
  if (InSignalContext()) return;
  FillStackBounds(p);
  EnsureAltStack(p);
}

// After fork only the calling thread exists in the child.
void ForkPrepare() { pthread_mutex_lock(&g_mtxTable); }
void ForkParent() { pthread_mutex_unlock(&g_mtxTable); }
void ForkChild() {
  pthread_mutex_init(&g_mtxTable, nullptr);
  ThreadSlot* pSelf = t_flags.pSlot;
  g_cCounted = 0;
  for (TID tid = 1; tid <= kMaxThreadId; ++tid) {
    ThreadSlot& s = g_aSlots[tid];
    if (&s == pSelf) {
      s.thread = pthread_self();
      s.ktid = gettid();
      if (s.fCounted) ++g_cCounted;
    } else {
      s.fRunning = false;
    }
  }
}

}  // namespace

ThreadFlags& Flags() { return t_flags; }

ThreadSlot* CurrentThread() {
  ThreadSlot* p = t_flags.pSlot;
  if (p) return p;
  {
    CLock lock(&g_mtxTable);
    p = TakeSlot(2, false, false);
    if (!p) return nullptr;
    AttachLocked(p);
  }
  SetUpCurrent(p);
  return p;
}

TID CurrentTid() {
  ThreadSlot* p = CurrentThread();
  return p ? p->tid : 0;
}

ThreadSlot* AllocateCreatedSlot() {
  CLock lock(&g_mtxTable);
  return TakeSlot(2, true, true);
}

void FreeUnstartedSlot(ThreadSlot* p) {
  CLock lock(&g_mtxTable);
  p->fRunning = false;
  if (p->fCounted) --g_cCounted;
}

void AttachThread(ThreadSlot* p) {
  {
    CLock lock(&g_mtxTable);
    AttachLocked(p);
    // A kill that came before the thread ran: pending until a blocking call.
    if (p->fKillPending.load()) pthread_cancel(p->thread);
  }
  SetUpCurrent(p);
}

pthread_mutex_t* TableLock() { return &g_mtxTable; }
pthread_cond_t* ThreadEndedCond() { return &g_cvEnded; }

ThreadSlot* FindRunning(TID tid) {
  if (tid == 0 || tid > kMaxThreadId) return nullptr;
  ThreadSlot* p = &g_aSlots[tid];
  return p->fRunning ? p : nullptr;
}

ThreadSlot* SlotAt(TID tid) { return &g_aSlots[tid]; }
ULONG EndedCount() { return g_cEnded; }
TID LastEndedTid() { return g_tidLastEnded; }

void* MapAltStack(size_t cb) {
  const size_t cbPage = size_t(getpagesize());
  void* pv = mmap(nullptr, cb + cbPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                  -1, 0);
  if (pv == MAP_FAILED) return nullptr;
  mprotect(pv, cbPage, PROT_NONE);  // guard page below the stack
  return pv;
}

void UnmapAltStack(void* pv, size_t cb) {
  if (pv) munmap(pv, cb + size_t(getpagesize()));
}

void InitThreadTable() {
  InitMonotonicCond(&g_cvEnded);
  pthread_key_create(&g_keyEnd, OnThreadEnd);
  pthread_atfork(ForkPrepare, ForkParent, ForkChild);
  ThreadSlot* p;
  {
    CLock lock(&g_mtxTable);
    p = TakeSlot(1, true, false);
    AttachLocked(p);
  }
  SetUpCurrent(p);
}

}  // namespace cp
