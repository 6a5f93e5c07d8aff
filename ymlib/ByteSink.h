// CByteSink: where a stream of bytes goes, such as the recording ring's
// output (CBuffer::Read). A WAV file being written is one; a test can be
// another, in memory.
#pragma once

#include "File.h"  // the YM_DISKFULL_* results
#include "os2def.h"

class CByteSink {
 public:
  // Writes cb bytes; *pcbWritten (may be null) gets the bytes that the sink
  // took, also when it then failed: those are gone from the caller's hands,
  // the rest may be offered again. Returns NO_ERROR or the error, such as a
  // full disk (IsDiskFull: what fitted was taken), YM_DISKFULL_REFUSED (a
  // file size limit, a quota) or ERROR_BROKEN_PIPE (the reader has gone).
  // A sink that takes nothing without an error makes no progress: callers
  // stop rather than offer the bytes again.
  virtual APIRET Write(const void* pBuffer, ULONG cb, PULONG pcbWritten) = 0;

 protected:
  CByteSink() = default;
  CByteSink(const CByteSink&) = default;
  CByteSink& operator=(const CByteSink&) = default;
  ~CByteSink() = default;
};

// Whether rc says the disk is full (ERROR_DISK_FULL, YM_DISKFULL_NO_SPACE):
// a smaller piece may still fit.
bool IsDiskFull(APIRET rc);
