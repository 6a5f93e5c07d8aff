// The table of DosAllocMem allocations (internal to the layer): base and size
// of every live allocation, so that DosFreeMem and DosSetMem know the extent
// and DosQueryMem knows where an allocation begins. Writers serialise on a
// mutex; readers take no lock and may run in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp {

struct MemoryBlock {
  uintptr_t base;
  size_t size;
};

// Records a new allocation; false when the table is full.
bool AddMemoryBlock(uintptr_t base, size_t size);
// Removes the allocation that starts at base; false when there is none.
bool RemoveMemoryBlock(uintptr_t base, size_t* psize);
// The allocation holding address a (async-signal-safe).
bool FindMemoryBlock(uintptr_t a, MemoryBlock* pblock);
// The lowest allocation base above a, or 0 (async-signal-safe).
uintptr_t NextMemoryBlockBase(uintptr_t a);

// The page size of the machine, cached at load time.
size_t PageSize();

}  // namespace cp
