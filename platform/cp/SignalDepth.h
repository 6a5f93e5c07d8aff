// Marks the calling thread as being inside a fault or signal dispatch for a
// scope: blocking calls do not end it there, and the info blocks are not
// built lazily.
#pragma once

#include "ThreadTable.h"

namespace cp {

class CSignalDepth {
 public:
  CSignalDepth() : iDepth_(++Flags().iSignalDepth) {}
  ~CSignalDepth() { --Flags().iSignalDepth; }
  CSignalDepth(const CSignalDepth&) = delete;
  CSignalDepth& operator=(const CSignalDepth&) = delete;
  int Depth() const { return iDepth_; }

 private:
  int iDepth_;
};

}  // namespace cp
