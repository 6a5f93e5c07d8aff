// Whether the calling thread is inside a fault or signal dispatch. Blocking
// calls do not end a thread there, and the info blocks are not built lazily.
//
// A handler may leave a dispatch by siglongjmp, so the count of dispatches
// is checked against the alternate signal stack: a thread that is not on it
// (while it has one) is in no dispatch, whatever the count says.
#pragma once

#include <ucontext.h>

#include "ThreadTable.h"

namespace cp {

bool InSignalContext();

// Counts a dispatch for a scope; made at the entry of a signal handler.
class CSignalDepth {
 public:
  // puc: the interrupted context; when it was not on the alternate stack,
  // earlier dispatches were left by siglongjmp and are not counted.
  explicit CSignalDepth(const ucontext_t* puc);
  ~CSignalDepth() { --Flags().iSignalDepth; }
  CSignalDepth(const CSignalDepth&) = delete;
  CSignalDepth& operator=(const CSignalDepth&) = delete;
  int Depth() const { return iDepth_; }

 private:
  int iDepth_;
};

}  // namespace cp
