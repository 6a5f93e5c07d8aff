// The layer's thread table: one slot per thread ID (1..4095), indexed by ID.
//
// Thread 1 is the thread that loads the layer (the main thread). Threads made
// by DosCreateThread get the lowest free ID from 2 on; a thread that the
// layer did not make (a library's or a test framework's thread) gets one the
// same way on its first layer call that needs an ID. A slot is given back
// when its thread has ended, after its stack has unwound; then mutexes that
// it still owned become "owner died", DosWaitThread waiters wake up, and when
// it was the last thread of the layer (thread 1 and the threads made by
// DosCreateThread) the process ends with its exit result.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

#include "os2cp.h"

namespace cp {

constexpr TID kMaxThreadId = 4095;

struct ThreadSlot {
  // Under the table lock (read by other threads).
  TID tid;
  ULONG ulGen;            // incremented each time the ID is given out
  bool fRunning;
  bool fCounted;          // thread 1 and DosCreateThread threads
  bool fMadeByLayer;      // DosCreateThread
  pthread_t thread;
  pid_t ktid;             // kernel thread ID, 0 until the thread runs
  ULONG ulClass;          // priority class and level, see DosSetPriority
  ULONG ulLevel;
  std::atomic<bool> fKillPending;

  // The thread's own.
  PFNTHREAD pfn;
  ULONG_PTR ulArg;
  ULONG ulExitResult;
  ULONG cOwnedMutexes;
  void* pvAltStack;       // mapping of the alternate signal stack (ours)
  size_t cbAltStack;
  TIB tib;
  TIB2 tib2;
};

// Per-thread flags that exist also for threads without a slot. Initial-exec
// TLS so that signal handlers may use them.
struct ThreadFlags {
  ThreadSlot* pSlot;
  ULONG ulMustComplete;   // nesting of must-complete sections
  int iSignalDepth;       // > 0 inside a fault or signal dispatch
  bool fTerminating;      // the termination exception was dispatched
};
ThreadFlags& Flags();

// The calling thread's slot; a thread without one gets an ID now. Null only
// when all IDs are taken.
ThreadSlot* CurrentThread();
// The calling thread's slot or null, without registering (signal-safe).
inline ThreadSlot* CurrentThreadIfKnown() { return Flags().pSlot; }
// The calling thread's ID; 0 when it has none and none can be given.
TID CurrentTid();

// Takes the lowest free ID from 2 on for a thread that DosCreateThread is
// about to start; null when all are taken.
ThreadSlot* AllocateCreatedSlot();
// Gives back a slot whose thread could not be started.
void FreeUnstartedSlot(ThreadSlot* pSlot);
// Binds the calling thread to its slot (first thing a new thread does).
void AttachThread(ThreadSlot* pSlot);

// The table lock and its condition (signalled when a thread ends).
pthread_mutex_t* TableLock();
pthread_cond_t* ThreadEndedCond();
// The running thread with this ID, or null. Caller holds the table lock.
ThreadSlot* FindRunning(TID tid);
// The slot array entry for tid (1..4095), for iteration under the lock.
ThreadSlot* SlotAt(TID tid);
// Count of threads that have ended so far and the ID of the last one.
ULONG EndedCount();
TID LastEndedTid();

// Alternate signal stacks for the fault handlers.
constexpr size_t kAltStackSize = 256 * 1024;
// Maps a stack with a guard page below it; null on failure.
void* MapAltStack(size_t cb);
void UnmapAltStack(void* pv, size_t cb);

// Called once at load from the layer's initializer.
void InitThreadTable();

}  // namespace cp
