// Applying recorded priorities to the system's threads.
#pragma once

#include "ThreadTable.h"

namespace cp {

// Applies the slot's recorded class and level to its thread, as far as the
// system permits (failures are ignored). Called by a new thread once it runs:
// it starts at the class it was given (regular 0 unless changed before it
// ran), never at the policy or nice value of the thread that made it.
void ApplyRecordedPriority(ThreadSlot* p);

// Whether time critical may become SCHED_FIFO in this build. Builds under
// AddressSanitizer or ThreadSanitizer (or configured with SONILO_REALTIME off)
// say no: those runtimes guard their allocators with locks that wait by
// sched_yield, and a yielding SCHED_FIFO thread never lets the SCHED_OTHER
// thread that holds the lock run. Time critical then is SCHED_OTHER with the
// highest nice value the system grants, as for a user without the privilege.
bool RealTimeAllowed();

}  // namespace cp
