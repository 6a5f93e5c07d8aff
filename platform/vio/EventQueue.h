// A queue of input events that a thread can wait on. The wait is the
// layer's event-semaphore wait, so a thread killed there ends.
#pragma once

#include <deque>
#include <mutex>

#include "os2cp.h"

namespace vio {

template <class T>
class EventQueue {
 public:
  explicit EventQueue(size_t cMax) : cMax_(cMax) {
    if (DosCreateEventSem(nullptr, &hev_, 0, FALSE) != NO_ERROR) hev_ = 0;
  }
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Adds an event (dropped when the queue is full) and wakes a waiter.
  void Push(const T& t) {
    std::lock_guard<std::mutex> lock(mtx_);
    if (q_.size() < cMax_) q_.push_back(t);
    if (hev_) DosPostEventSem(hev_);
  }
  // An empty queue resets the semaphore, so that a wake-up without an event
  // (Wake) does not leave it posted and turn the next Wait into a busy loop.
  bool TryPop(T* pt) {
    std::lock_guard<std::mutex> lock(mtx_);
    if (q_.empty()) {
      ULONG ul;
      if (hev_) DosResetEventSem(hev_, &ul);
      return false;
    }
    *pt = q_.front();
    q_.pop_front();
    if (q_.empty() && hev_) {
      ULONG ul;
      DosResetEventSem(hev_, &ul);
    }
    return true;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mtx_);
    q_.clear();
  }
  // Wakes the waiters without an event (they look at their condition again).
  void Wake() {
    std::lock_guard<std::mutex> lock(mtx_);
    if (hev_) DosPostEventSem(hev_);
  }
  // Waits until an event may be there. Without a semaphore it sleeps a while
  // (also a point where a killed thread ends).
  void Wait() {
    if (!hev_ || DosWaitEventSem(hev_, SEM_INDEFINITE_WAIT) != NO_ERROR) DosSleep(100);
  }

 private:
  std::mutex mtx_;
  std::deque<T> q_;
  size_t cMax_;
  HEV hev_ = 0;
};

}  // namespace vio
