// The exclusive lock of a file opened for writing with a share mode that
// denies writing to others.
#pragma once

#include "os2def.h"

namespace cp {

// Takes an exclusive lock of the whole file open on fd: an open-file-
// description lock (F_OFD_SETLK), else flock. It lasts until the descriptor
// (every duplicate of it) is closed, and is seen by every other process that
// asks for one. ERROR_SHARING_VIOLATION when another open of the file holds
// a lock; NO_ERROR also when the file system keeps no locks at all.
APIRET LockWholeFile(int fd);

}  // namespace cp
