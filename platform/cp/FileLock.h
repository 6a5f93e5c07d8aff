// The exclusive lock of a file opened for writing with a share mode that
// denies writing to others.
#pragma once

#include "os2def.h"

namespace cp {

// Takes both kinds of exclusive whole-file lock on the file open on fd: an
// open-file-description lock (F_OFD_SETLK, what fcntl users and lockf see)
// and a flock lock (what flock(1) and other flock users see), so that a
// writer that holds either kind keeps this one out. They last until the
// descriptor (every duplicate of it) is closed. ERROR_SHARING_VIOLATION
// when another open of the file holds a lock of either kind (the caller
// closes fd, which gives up the other one); a kind that the file system
// does not keep is skipped (NO_ERROR when it keeps none).
APIRET LockWholeFile(int fd);

}  // namespace cp
