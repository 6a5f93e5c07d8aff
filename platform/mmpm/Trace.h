// The device trace (platform setting SONILO_AUDIO_TRACE=FILE): one line per
// device event, "SECONDS DEVICE EVENT [KEY=VALUE ...]", SECONDS on the
// monotonic clock with 6 decimals. Lines are appended with one write each,
// so that lines of several threads never mix.
#pragma once

#include "os2def.h"

namespace mmpm {

// TraceReopen: reads SONILO_AUDIO_TRACE and opens the file anew (called at
// every MCI_OPEN, so that a process may change or replace the file between
// devices).
void TraceReopen();
// TraceOn: cheap; false when no trace file is open.
bool TraceOn();
// TraceEvent: formats one line into a stack buffer (no allocation) and
// appends it. The format gives the part after the device ID.
void TraceEvent(USHORT usDeviceID, const char* pszFormat, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace mmpm
