// Parsing of /proc/self/maps lines:
//   start-end perms offset major:minor inode   path
// Lines longer than the buffer keep their fields; the path is cut.
#include "MemoryMaps.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace cp {

namespace {

const char* ParseHex(const char* p, uint64_t* pv) {
  uint64_t v = 0;
  for (;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') v = v * 16 + static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<uint64_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = v * 16 + static_cast<uint64_t>(c - 'A' + 10);
    else break;
  }
  *pv = v;
  return p;
}

const char* ParseDec(const char* p, uint64_t* pv) {
  uint64_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<uint64_t>(*p++ - '0');
  *pv = v;
  return p;
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

bool ParseLine(const char* p, MemoryMapping* pm) {
  uint64_t v = 0;
  p = ParseHex(p, &v);
  pm->start = static_cast<uintptr_t>(v);
  if (*p++ != '-') return false;
  p = ParseHex(p, &v);
  pm->end = static_cast<uintptr_t>(v);
  if (*p++ != ' ') return false;
  if (!p[0] || !p[1] || !p[2] || !p[3]) return false;
  pm->fRead = p[0] == 'r';
  pm->fWrite = p[1] == 'w';
  pm->fExec = p[2] == 'x';
  pm->fShared = p[3] == 's';
  p = SkipBlanks(p + 4);
  p = ParseHex(p, &pm->offset);
  p = SkipBlanks(p);
  uint64_t major = 0, minor = 0;
  p = ParseHex(p, &major);
  if (*p == ':') p = ParseHex(p + 1, &minor);
  pm->dev = static_cast<uint32_t>(major << 20 | minor);
  p = SkipBlanks(p);
  p = ParseDec(p, &pm->inode);
  pm->pszPath = SkipBlanks(p);
  return pm->end > pm->start;
}

}  // namespace

CMemoryMaps::CMemoryMaps() {
  do {
    fd_ = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  buf_[0] = 0;
}

CMemoryMaps::~CMemoryMaps() {
  if (fd_ >= 0) close(fd_);
}

// Moves the unread rest to the front and reads more; false at end of file
// with nothing left.
bool CMemoryMaps::FillBuffer() {
  size_t cbRest = cbUsed_ - ibLine_;
  if (ibLine_ > 0) memmove(buf_, buf_ + ibLine_, cbRest);
  cbUsed_ = cbRest;
  ibLine_ = 0;
  while (!fEof_ && cbUsed_ < kBuffer) {
    ssize_t n = read(fd_, buf_ + cbUsed_, kBuffer - cbUsed_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fEof_ = true;
      break;
    }
    cbUsed_ += static_cast<size_t>(n);
    if (memchr(buf_ + cbRest, '\n', cbUsed_ - cbRest)) break;
  }
  buf_[cbUsed_] = 0;
  return cbUsed_ > 0;
}

// The next line, NUL-terminated in place; an overlong line is cut at the
// buffer's end and its rest skipped.
char* CMemoryMaps::NextLine() {
  char* pNl = static_cast<char*>(memchr(buf_ + ibLine_, '\n', cbUsed_ - ibLine_));
  if (!pNl) {
    if (!FillBuffer()) return nullptr;
    pNl = static_cast<char*>(memchr(buf_, '\n', cbUsed_));
  }
  char* pLine = buf_ + ibLine_;
  if (pNl) {
    *pNl = 0;
    ibLine_ = static_cast<size_t>(pNl - buf_) + 1;
    return pLine;
  }
  if (cbUsed_ < kBuffer) {  // last line without a line feed
    ibLine_ = cbUsed_;
    return pLine;
  }
  // Overlong line: hand out its start, then drop input up to its end.
  static_assert(kBuffer > 128, "buffer holds the fields of a line");
  buf_[kBuffer] = 0;
  ibLine_ = cbUsed_ = 0;
  for (;;) {
    char c;
    ssize_t n = read(fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fEof_ = true;
      break;
    }
    if (c == '\n') break;
  }
  return buf_;
}

bool CMemoryMaps::Next(MemoryMapping* pm) {
  if (fd_ < 0) return false;
  for (;;) {
    char* pLine = NextLine();
    if (!pLine) return false;
    if (ParseLine(pLine, pm)) return true;
  }
}

uintptr_t UserAddressLimit() {
#if defined(__x86_64__) || defined(__aarch64__)
  return static_cast<uintptr_t>(1) << 47;
#else
  return ~static_cast<uintptr_t>(0);
#endif
}

}  // namespace cp
