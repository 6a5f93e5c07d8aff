// The calling thread's chain of exception registration records (internal to
// the layer). Initial-exec TLS so that signal handlers may read it.
#pragma once

#include "os2cp.h"

namespace cp {

PEXCEPTIONREGISTRATIONRECORD& ChainHead();

}  // namespace cp
