// Applying recorded priorities to the system's threads.
#pragma once

#include "ThreadTable.h"

namespace cp {

// Applies the slot's recorded class and level to its thread, as far as the
// system permits (failures are ignored). Called by a new thread once it runs.
void ApplyRecordedPriority(ThreadSlot* p);

}  // namespace cp
