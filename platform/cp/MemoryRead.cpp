// LayerReadMem: a fault-free copy out of the process's own memory. The
// kernel does the copy (process_vm_readv on the process itself) and answers
// EFAULT for any byte that is not readable, so nothing is touched that could
// fault. Where that call is not permitted (a seccomp filter, no ptrace
// access to oneself), every page of the range is checked with DosQueryMem
// before the copy.
#include <errno.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "MemoryMaps.h"
#include "MemoryTable.h"
#include "os2cp.h"

namespace {

// 0: not tried yet, 1: the kernel copy works, 2: it is refused here.
std::atomic<int> g_iKernelCopy{0};

// The process ID, asked once and again in a forked child (a stale ID would
// name the parent).
std::atomic<pid_t> g_pid{0};

void ForgetPid() { g_pid.store(0, std::memory_order_relaxed); }

// Registered at load, so that the first call may come from a signal handler.
struct ForgetPidInChild {
  ForgetPidInChild() { pthread_atfork(nullptr, nullptr, ForgetPid); }
} g_forgetPidInChild;

pid_t OwnPid() {
  pid_t pid = g_pid.load(std::memory_order_relaxed);
  if (!pid) {
    pid = getpid();
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

bool IsReadableQuery(ULONG fl) {
  return !(fl & PAG_FREE) && (fl & (PAG_COMMIT | PAG_READ)) == (PAG_COMMIT | PAG_READ);
}

// The slow way: every page of [a, a + cb) must be committed readable memory.
APIRET CopyAfterQuery(uintptr_t a, PVOID pvTo, ULONG cb) {
  const uintptr_t cbPage = cp::PageSize();
  for (uintptr_t page = a / cbPage * cbPage; page < a + cb; page += cbPage) {
    ULONG cbRegion = 0, fl = 0;
    const uintptr_t at = page < a ? a : page;
    if (DosQueryMem(reinterpret_cast<PVOID>(at), &cbRegion, &fl) != NO_ERROR ||
        !IsReadableQuery(fl))
      return ERROR_INVALID_ADDRESS;
  }
  std::memcpy(pvTo, reinterpret_cast<const void*>(a), cb);
  return NO_ERROR;
}

}  // namespace

extern "C" APIRET LayerReadMem(const void* pvFrom, PVOID pvTo, ULONG cb) {
  if (!cb) return NO_ERROR;
  if (!pvTo) return ERROR_INVALID_PARAMETER;
  const uintptr_t a = reinterpret_cast<uintptr_t>(pvFrom);
  const uintptr_t limit = cp::UserAddressLimit();
  if (a == 0 || a >= limit || cb > limit - a) return ERROR_INVALID_ADDRESS;

  if (g_iKernelCopy.load(std::memory_order_relaxed) != 2) {
    iovec local{pvTo, cb};
    iovec remote{const_cast<void*>(pvFrom), cb};
    const ssize_t n = process_vm_readv(OwnPid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(cb)) {
      g_iKernelCopy.store(1, std::memory_order_relaxed);
      return NO_ERROR;
    }
    // A short copy stopped at a byte that is not readable.
    if (n >= 0 || errno == EFAULT) return ERROR_INVALID_ADDRESS;
    if (errno != ENOSYS && errno != EPERM && errno != ESRCH)
      return CopyAfterQuery(a, pvTo, cb);
    g_iKernelCopy.store(2, std::memory_order_relaxed);
  }
  return CopyAfterQuery(a, pvTo, cb);
}
