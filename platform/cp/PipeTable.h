// The named pipes this process created (internal): handle, FIFO path and
// state. A pipe's handle is a real descriptor from the start: until a client
// connects it writes into /dev/null (lines written before then are lost), on
// connection DosConnectNPipe puts the FIFO's writing end in its place.
#pragma once

#include <cstddef>

#include "os2def.h"

namespace cp {

struct PipeInfo {
  bool fOutbound;  // the server writes
  bool fNoWait;    // connecting does not wait for a client
  ULONG cbOutbuf;
};

// Records pipe handle fd with its FIFO path; false when the table is full.
bool AddPipe(int fd, const char* pszPath, const PipeInfo& info);
// The FIFO path and modes of pipe handle fd; false when fd is no pipe.
bool PipeOfHandle(int fd, char* pch, size_t cb, PipeInfo* pinfo);
// Replaces the placeholder of pipe handle fd by the connected descriptor
// fdConnected (which is closed); ERROR_INVALID_HANDLE when fd was closed
// meanwhile.
APIRET ConnectPipe(int fd, int fdConnected);
// DosClose of a handle: drops it from the table when it is a pipe.
// Lock-free for handles that are not pipes (async-signal-safe then).
void ForgetPipeHandle(int fd);

}  // namespace cp
