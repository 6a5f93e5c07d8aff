// Reader of the process's memory map (/proc/self/maps), internal to the
// layer. It uses open/read/close and a buffer inside the object only: no
// allocation, no stdio, no locks, so it may run in a signal handler. Keep the
// object on the stack; it is about 2 KiB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cp {

struct MemoryMapping {
  uintptr_t start;
  uintptr_t end;  // exclusive
  bool fRead, fWrite, fExec, fShared;
  uint64_t offset;  // offset in the mapped file
  uint64_t inode;
  uint32_t dev;     // major << 20 | minor, only compared
  const char* pszPath;  // "" for anonymous mappings; valid until the next Next()
};

class CMemoryMaps {
 public:
  CMemoryMaps();
  ~CMemoryMaps();
  CMemoryMaps(const CMemoryMaps&) = delete;
  CMemoryMaps& operator=(const CMemoryMaps&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The next mapping in ascending address order; false at the end.
  bool Next(MemoryMapping* pm);

 private:
  bool FillBuffer();
  char* NextLine();

  static constexpr size_t kBuffer = 2048;
  int fd_;
  size_t cbUsed_ = 0;  // bytes in buf_
  size_t ibLine_ = 0;  // start of the next line in buf_
  bool fEof_ = false;
  char buf_[kBuffer + 1];
};

// The highest address of the user address range (exclusive).
uintptr_t UserAddressLimit();

}  // namespace cp
