// Blocking calls: the points where a thread killed by DosKillThread ends.
//
// Layer threads run with pthread cancellation disabled. A blocking call of
// the layer wraps its wait in cp::BlockingCall(fn): while fn runs,
// cancellation is enabled (unless the thread is in a must-complete section,
// inside a fault or signal dispatch, or already ending), so that a pending or
// arriving DosKillThread acts at the cancellation point inside fn (read(2),
// write(2), pthread_cond_wait, clock_nanosleep, poll, open of a FIFO...).
// When it acts, BlockingCall first dispatches XCPT_ASYNC_PROCESS_TERMINATE to
// the thread's exception handlers, innermost first, while the stack is still
// intact (once per thread), and then lets the stack unwind: C++ destructors
// run, the thread ends.
//
// Usage (DosRead, DosWrite, DosConnectNPipe...):
//   ssize_t n = cp::BlockingCall([&] { return read(fd, pv, cb); });
// Rules for fn:
//   - it must not be noexcept, and nothing between the cancellation point
//     and BlockingCall may be noexcept (a noexcept frame ends the process
//     with std::terminate when the stack unwinds through it);
//   - locks that fn takes must be held by RAII objects inside fn, so that
//     they are released before the handlers run (the handlers may use the
//     same semaphore);
//   - fn must not catch (...) without rethrowing (abi::__forced_unwind).
// A blocking call made inside a destructor while no exception is in flight
// still acts on a kill; destructors that do so must be noexcept(false).
#pragma once

#include <exception>

namespace cp {

class CBlockingScope {
 public:
  CBlockingScope() noexcept;
  ~CBlockingScope();
  CBlockingScope(const CBlockingScope&) = delete;
  CBlockingScope& operator=(const CBlockingScope&) = delete;
  // In the handler of abi::__forced_unwind: the kill acts now.
  void Cancelled() noexcept;

 private:
  bool fEnabled_;
};

// Inside catch (...): whether the exception being handled is the unwinding of
// a thread that is ending (pthread cancellation or pthread_exit), not a C++
// exception. The runtime gives no exception_ptr for such foreign exceptions.
inline bool ThreadIsUnwinding() { return !std::current_exception(); }

template <class F>
auto BlockingCall(F&& fn) -> decltype(fn()) {
  CBlockingScope scope;
  try {
    return fn();
  } catch (...) {
    // Not "catch (abi::__forced_unwind&)": that binds a reference to an
    // object that does not exist.
    if (ThreadIsUnwinding()) scope.Cancelled();
    throw;
  }
}

// A pending kill acts now if the thread may end here (used when the
// must-complete nesting drops to 0).
void ActOnPendingKill();

}  // namespace cp
