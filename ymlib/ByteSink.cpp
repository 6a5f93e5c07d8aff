// The results of a byte sink.
#include "ByteSink.h"

#include "Trap.h"

bool IsDiskFull(APIRET rc) {
  YM_GUARD("IsDiskFull");
  return rc == ERROR_DISK_FULL || rc == YM_DISKFULL_NO_SPACE;
}
