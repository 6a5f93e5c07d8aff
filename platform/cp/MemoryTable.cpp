// Fixed-size, lock-free readable table of DosAllocMem allocations.
#include "MemoryTable.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace cp {

namespace {

constexpr size_t kSlots = 4096;

// A slot is live when its base is not 0; the size is stored before the base
// becomes visible and the base is cleared before the slot is reused.
struct Slot {
  std::atomic<uintptr_t> base{0};
  std::atomic<size_t> size{0};
};

Slot g_aSlot[kSlots];
std::mutex g_mtxWriters;
std::atomic<size_t> g_cHighWater{0};  // slots at and above it were never used

const size_t g_cbPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

}  // namespace

size_t PageSize() { return g_cbPage ? g_cbPage : 4096; }

bool AddMemoryBlock(uintptr_t base, size_t size) {
  std::lock_guard<std::mutex> lock(g_mtxWriters);
  for (size_t i = 0; i < kSlots; ++i) {
    Slot& s = g_aSlot[i];
    if (s.base.load(std::memory_order_relaxed) == 0) {
      s.size.store(size, std::memory_order_relaxed);
      s.base.store(base, std::memory_order_release);
      if (i >= g_cHighWater.load(std::memory_order_relaxed))
        g_cHighWater.store(i + 1, std::memory_order_release);
      return true;
    }
  }
  return false;
}

bool RemoveMemoryBlock(uintptr_t base, size_t* psize) {
  std::lock_guard<std::mutex> lock(g_mtxWriters);
  size_t c = g_cHighWater.load(std::memory_order_relaxed);
  for (size_t i = 0; i < c; ++i) {
    Slot& s = g_aSlot[i];
    if (base != 0 && s.base.load(std::memory_order_relaxed) == base) {
      *psize = s.size.load(std::memory_order_relaxed);
      s.base.store(0, std::memory_order_release);
      return true;
    }
  }
  return false;
}

bool FindMemoryBlock(uintptr_t a, MemoryBlock* pblock) {
  size_t c = g_cHighWater.load(std::memory_order_acquire);
  for (size_t i = 0; i < c; ++i) {
    Slot& s = g_aSlot[i];
    uintptr_t base = s.base.load(std::memory_order_acquire);
    if (base == 0 || a < base) continue;
    size_t size = s.size.load(std::memory_order_relaxed);
    if (a - base < size) {
      pblock->base = base;
      pblock->size = size;
      return true;
    }
  }
  return false;
}

uintptr_t NextMemoryBlockBase(uintptr_t a) {
  uintptr_t best = 0;
  size_t c = g_cHighWater.load(std::memory_order_acquire);
  for (size_t i = 0; i < c; ++i) {
    Slot& s = g_aSlot[i];
    uintptr_t base = s.base.load(std::memory_order_acquire);
    if (base > a && (best == 0 || base < best)) best = base;
  }
  return best;
}

}  // namespace cp
