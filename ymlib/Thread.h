// Threads of the library: every thread but the main thread is started with
// YmCreateThread and ended from outside with YmKillThread. However a thread
// ends (its procedure returns, it is killed, the process is torn down), its
// registered cleanups run on it, last first, and the owner's thread-ID
// variable becomes 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "Sem.h"
#include "ThreadCleanup.h"
#include "os2cp.h"

enum : ULONG {
  YM_THREAD_MAX_ARGS = 7,
  YM_THREAD_START_TIMEOUT = 50000,  // ms the creator waits for the start signal
};

// Any thread procedure, kept untyped in the start record; the invoker that
// YmCreateThread generates knows its real type.
typedef void (*PFNYMTHREADPROC)();
typedef void (*PFNYMTHREADINVOKE)(PFNYMTHREADPROC pfnProc, const ULONG_PTR* aulArgs);

// Starts pfnInvoke(pfnProc, the cArgs words) on a new thread with at least
// cbStack bytes of stack. A count above 7 starts a thread that ends at once
// without calling the procedure. Returns the new thread's ID, or 0 when the
// system refused to create it (*ptid is then untouched). On success *ptid
// (if ptid is not null) holds the ID before the function returns and is set
// back to 0 when the thread ends.
TID YmCreateThreadWords(PTID ptid, PFNYMTHREADPROC pfnProc, PFNYMTHREADINVOKE pfnInvoke,
                        ULONG cbStack, ULONG cArgs, const ULONG_PTR* aulArgs);

namespace ym_thread {

template <typename T>
constexpr bool kIsWord = std::is_pointer_v<T> || std::is_integral_v<T> || std::is_enum_v<T>;

template <typename T>
ULONG_PTR ToWord(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<ULONG_PTR>(v);
  else
    return static_cast<ULONG_PTR>(v);
}

template <typename T>
T FromWord(ULONG_PTR ul) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(ul);
  else
    return static_cast<T>(ul);
}

template <typename R, typename... A, std::size_t... I>
void InvokeWith(PFNYMTHREADPROC pfn, const ULONG_PTR* aulArgs, std::index_sequence<I...>) {
  (void)aulArgs;
  reinterpret_cast<R (*)(A...)>(pfn)(FromWord<A>(aulArgs[I])...);
}

template <typename R, typename... A>
void Invoke(PFNYMTHREADPROC pfn, const ULONG_PTR* aulArgs) {
  InvokeWith<R, A...>(pfn, aulArgs, std::index_sequence_for<A...>{});
}

}  // namespace ym_thread

// YmCreateThread(&tid, Proc, cbStack, a1, ..., aN): Proc receives the N
// argument words in order (N = 0..7, each a pointer, an integer or an
// enumeration); its result is ignored.
template <typename R, typename... A, typename... B>
TID YmCreateThread(PTID ptid, R (*pfnProc)(A...), ULONG cbStack, B&&... args) {
  static_assert(sizeof...(A) <= YM_THREAD_MAX_ARGS, "a thread procedure takes at most 7 words");
  static_assert(sizeof...(A) == sizeof...(B), "one argument per parameter of the procedure");
  static_assert((ym_thread::kIsWord<A> && ...), "thread arguments are pointers or integers");
  const ULONG_PTR aulArgs[sizeof...(A) + 1] = {
      ym_thread::ToWord<A>(static_cast<A>(std::forward<B>(args)))..., 0};
  return YmCreateThreadWords(ptid, reinterpret_cast<PFNYMTHREADPROC>(pfnProc),
                             &ym_thread::Invoke<R, A...>, cbStack, sizeof...(A), aulArgs);
}

// The same for an ID variable that other threads read while the thread runs
// (the library writes the variable with atomic stores).
template <typename R, typename... A, typename... B>
TID YmCreateThread(std::atomic<TID>* ptid, R (*pfnProc)(A...), ULONG cbStack, B&&... args) {
  static_assert(sizeof(std::atomic<TID>) == sizeof(TID) && alignof(std::atomic<TID>) == alignof(TID),
                "an atomic thread ID is laid out as a plain one");
  return YmCreateThread(reinterpret_cast<PTID>(ptid), pfnProc, cbStack, std::forward<B>(args)...);
}

// Without an ID variable.
template <typename R, typename... A, typename... B>
TID YmCreateThread(std::nullptr_t, R (*pfnProc)(A...), ULONG cbStack, B&&... args) {
  return YmCreateThread(PTID(nullptr), pfnProc, cbStack, std::forward<B>(args)...);
}

// Kills thread tid and waits for its end. lTimeout 0: one check without
// waiting; -1: no limit (returns the first answer of the check other than
// 294, which is 309 once the thread is gone); > 0: at most that many ms,
// woken by the thread's end; other negative values: one check. For time-outs other than
// 0 and -1 an ended thread (309) gives 0. Returns DosKillThread's code when
// it is neither 0 nor 294, and 294 when the thread outlived the time-out.
APIRET YmKillThread(TID tid, LONG lTimeout);
// The form with the anchor block of a message queue; the program has no
// message queues, so hab is only recorded in the guard.
APIRET YmKillThread(ULONG hab, TID tid, LONG lTimeout);

// The calling thread's ID.
TID YmGetThreadID();
