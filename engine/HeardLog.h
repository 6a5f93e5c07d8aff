// The play buffers of the current device stream, in the order they were
// filled: where each begins in the stream and the file positions it plays
// from and to, so that the part of the stream the device has sounded maps
// back to a file position (the queue is filled ahead of what is heard).
#pragma once

#include <vector>

#include "_qword.h"
#include "os2def.h"

class CHeardLog {
 public:
  // ulEntries: at least the buffers that can be filled and not yet heard.
  explicit CHeardLog(ULONG ulEntries);
  // Restart: a new stream begins, or goes on after ullStart bytes that
  // played another file; nothing is known.
  void Restart(ULONGLONG ullStart = 0);
  // The stream bytes logged (from the start of the stream).
  ULONGLONG StreamBytes() const { return ullBytes_; }
  // Add: the next buffer, cb bytes of the stream, played the file from
  // qwFrom to qwTo (backwards: qwTo below qwFrom).
  void Add(ULONG cb, _qword qwFrom, _qword qwTo);
  // FilePos: the file position at ulHeardFrames frames (mod 2^32, never
  // ahead of the frames logged) of the stream, whole frames of ulAlign
  // bytes; false while no buffer is logged.
  bool FilePos(ULONG ulHeardFrames, ULONG ulAlign, _qword* pqwPos) const;

 private:
  struct Entry {
    ULONGLONG ullStart;  // stream bytes before the buffer
    ULONG cb;
    _qword qwFrom;
    _qword qwTo;
  };
  std::vector<Entry> entries_;
  ULONG ulNext_ = 0;       // entries_ index of the next buffer
  ULONG cLogged_ = 0;      // entries in use, at most entries_.size()
  ULONGLONG ullBytes_ = 0; // stream bytes logged
};
