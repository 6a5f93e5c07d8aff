// CDartCount: counts its scope in one of CDart's atomic counters (event
// routines inside the object, Close calls under way); the count drops again
// however the scope is left, an unwinding thread kill included.
#pragma once

#include <atomic>

#include "os2def.h"

class CDartCount {
 public:
  explicit CDartCount(std::atomic<ULONG>& c) : c_(c) { ++c_; }
  ~CDartCount() { --c_; }
  CDartCount(const CDartCount&) = delete;
  CDartCount& operator=(const CDartCount&) = delete;

 private:
  std::atomic<ULONG>& c_;
};
