// DosQuerySysInfo, DosTmrQueryFreq, DosTmrQueryTime. Only system calls that
// are async-signal-safe (clock_gettime, sysinfo) are used.
//
// Values: path length 260, component length 255, page size of the machine,
// version 20.45 (as OS/2 Warp 4 reports), boot drive 3 (C), text and PM
// sessions 16, no DOS sessions, scheduler values as OS/2's defaults,
// milliseconds since boot, seconds since 1970 in TIME_LOW/HIGH, memory
// figures from sysinfo in bytes, capped to 32 bits. QSV_TIMER_INTERVAL is in
// tenths of a millisecond as OS/2 counts it; Linux clocks tick at 1 ms or
// finer, so it is 10.
#include <sys/sysinfo.h>
#include <time.h>

#include <cstring>

#include "MemoryTable.h"
#include "os2cp.h"

namespace {

ULONG Cap32(unsigned long long v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v); }

ULONG MemoryValue(ULONG index) {
  struct sysinfo si;
  if (sysinfo(&si) != 0) return 0;
  unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
  unsigned long long total = si.totalram * unit;
  unsigned long long free = (si.freeram + si.bufferram) * unit;
  unsigned long long swapFree = si.freeswap * unit;
  switch (index) {
    case QSV_TOTPHYSMEM: return Cap32(total);
    case QSV_TOTRESMEM: return Cap32(total > free ? total - free : 0);
    default: return Cap32(free + swapFree);  // available, private, shared
  }
}

ULONG Value(ULONG index) {
  struct timespec ts;
  switch (index) {
    case QSV_MAX_PATH_LENGTH: return 260;
    case QSV_MAX_TEXT_SESSIONS: return 16;
    case QSV_MAX_PM_SESSIONS: return 16;
    case QSV_MAX_VDM_SESSIONS: return 0;
    case QSV_BOOT_DRIVE: return 3;
    case QSV_DYN_PRI_VARIATION: return 1;
    case QSV_MAX_WAIT: return 3;
    case QSV_MIN_SLICE: return 32;
    case QSV_MAX_SLICE: return 248;
    case QSV_PAGE_SIZE: return static_cast<ULONG>(cp::PageSize());
    case QSV_VERSION_MAJOR: return 20;
    case QSV_VERSION_MINOR: return 45;
    case QSV_VERSION_REVISION: return 0;
    case QSV_MS_COUNT:
      clock_gettime(CLOCK_BOOTTIME, &ts);
      return static_cast<ULONG>(static_cast<unsigned long long>(ts.tv_sec) * 1000 +
                                static_cast<unsigned long long>(ts.tv_nsec) / 1000000);
    case QSV_TIME_LOW:
      clock_gettime(CLOCK_REALTIME, &ts);
      return static_cast<ULONG>(static_cast<unsigned long long>(ts.tv_sec));
    case QSV_TIME_HIGH:
      clock_gettime(CLOCK_REALTIME, &ts);
      return static_cast<ULONG>(static_cast<unsigned long long>(ts.tv_sec) >> 32);
    case QSV_TOTPHYSMEM:
    case QSV_TOTRESMEM:
    case QSV_TOTAVAILMEM:
    case QSV_MAXPRMEM:
    case QSV_MAXSHMEM: return MemoryValue(index);
    case QSV_TIMER_INTERVAL: return 10;
    case QSV_MAX_COMP_LENGTH: return 255;
    default: return 0;
  }
}

}  // namespace

extern "C" APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  if (iStart < QSV_MAX_PATH_LENGTH || iLast > QSV_MAX_COMP_LENGTH || iStart > iLast)
    return ERROR_INVALID_PARAMETER;
  if (!pBuf) return ERROR_INVALID_PARAMETER;
  if (cbBuf / sizeof(ULONG) < iLast - iStart + 1) return ERROR_BUFFER_OVERFLOW;
  // The buffer need not be aligned (the trap report's header holds the
  // values at an odd offset).
  BYTE* pb = static_cast<BYTE*>(pBuf);
  for (ULONG i = iStart; i <= iLast; ++i, pb += sizeof(ULONG)) {
    const ULONG ul = Value(i);
    std::memcpy(pb, &ul, sizeof ul);
  }
  return NO_ERROR;
}

extern "C" APIRET DosTmrQueryFreq(PULONG pulTmrFreq) {
  if (!pulTmrFreq) return ERROR_INVALID_PARAMETER;
  *pulTmrFreq = 1000000;
  return NO_ERROR;
}

extern "C" APIRET DosTmrQueryTime(PQWORD pqwTmrTime) {
  if (!pqwTmrTime) return ERROR_INVALID_PARAMETER;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  unsigned long long us = static_cast<unsigned long long>(ts.tv_sec) * 1000000 +
                          static_cast<unsigned long long>(ts.tv_nsec) / 1000;
  pqwTmrTime->ulLo = static_cast<ULONG>(us);
  pqwTmrTime->ulHi = static_cast<ULONG>(us >> 32);
  return NO_ERROR;
}
