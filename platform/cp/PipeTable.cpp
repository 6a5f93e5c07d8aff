/*
 * Keeps up to 32 pipe records in a fixed array, where a negative descriptor marks a free slot.
 * AddPipe fills a slot, PipeOfHandle copies it out, ConnectPipe swaps what the descriptor refers
 * to, and ForgetPipeHandle frees it. One mutex covers them, except the first lookup in
 * ForgetPipeHandle.
 */
#include "PipeTable.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "os2cp.h"

namespace cp {

namespace {

constexpr size_t kPipes = 32;

struct PipeSlot {
  std::atomic<int> fd{-1};
  char szPath[PATH_MAX];
  PipeInfo info;
};

PipeSlot g_aPipe[kPipes];
std::mutex g_mtxPipes;

PipeSlot* Find(int fd) {
  for (PipeSlot& s : g_aPipe)
    if (fd >= 0 && s.fd.load(std::memory_order_acquire) == fd) return &s;
  return nullptr;
}

}  // namespace

bool AddPipe(int fd, const char* pszPath, const PipeInfo& info) {
  std::lock_guard<std::mutex> lock(g_mtxPipes);
  if (strlen(pszPath) >= PATH_MAX) return false;
  for (PipeSlot& s : g_aPipe) {
    if (s.fd.load(std::memory_order_relaxed) < 0) {
      strcpy(s.szPath, pszPath);
      s.info = info;
      // Stored last: the slot counts as taken only once its path and modes are complete.
      s.fd.store(fd, std::memory_order_release);
      return true;
    }
  }
  return false;
}

bool PipeOfHandle(int fd, char* pch, size_t cb, PipeInfo* pinfo) {
  std::lock_guard<std::mutex> lock(g_mtxPipes);
  PipeSlot* p = Find(fd);
  if (!p || strlen(p->szPath) >= cb) return false;
  strcpy(pch, p->szPath);
  *pinfo = p->info;
  return true;
}

APIRET ConnectPipe(int fd, int fdConnected) {
  std::lock_guard<std::mutex> lock(g_mtxPipes);
  APIRET rc = ERROR_INVALID_HANDLE;
  // dup3 replaces the open file under the same number, so the caller's handle value stays valid.
  if (Find(fd) && dup3(fdConnected, fd, O_CLOEXEC) == fd) rc = NO_ERROR;
  close(fdConnected);
  return rc;
}

void ForgetPipeHandle(int fd) {
  if (!Find(fd)) return;
  std::lock_guard<std::mutex> lock(g_mtxPipes);
  if (PipeSlot* p = Find(fd)) p->fd.store(-1, std::memory_order_release);
}

}  // namespace cp
