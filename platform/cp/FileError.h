// Mapping of errno values onto the layer's return codes (internal).
#pragma once

#include "os2def.h"

namespace cp {

// The general mapping for file calls: ENOENT 2, ENOTDIR 3, EACCES/EPERM/
// EISDIR/EROFS 5, EBADF 6, ENOMEM 8, EMFILE/ENFILE 4, ENOSPC/EDQUOT/EFBIG
// 112, EPIPE 109, EAGAIN 232, ENAMETOOLONG 206, EINVAL 87, EIO 29/30...
APIRET ApiretFromErrno(int e);

// The rest of the error of a path lookup: 3 when the directory part of
// pszPath does not exist (or is not a directory), else ulFileMissing.
APIRET MissingPathError(const char* pszPath, APIRET ulFileMissing);

}  // namespace cp
