// Counts a waiter of a semaphore for a scope (also while the stack unwinds).
// The semaphore's lock is held when it is made and when it ends.
#pragma once

#include "SemTable.h"

namespace cp {

class CSemWaiter {
 public:
  explicit CSemWaiter(Sem* p) : p_(p) { ++p_->cWaiters; }
  ~CSemWaiter() { --p_->cWaiters; }
  CSemWaiter(const CSemWaiter&) = delete;
  CSemWaiter& operator=(const CSemWaiter&) = delete;

 private:
  Sem* p_;
};

}  // namespace cp
