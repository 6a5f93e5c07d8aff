// The trap handler's report side: the trap mutex, the command-line switch
// test and the report writer.
#pragma once

#include "Trap.h"

// Requests the trap mutex: 1000 ms at a time, at most 30 more times, then
// goes on without it.
void YmTrapLock() noexcept;
void YmTrapUnlock() noexcept;

// Whether a switch such as "/ExcSignal" stands in the command line after the
// program name: case-sensitive, need not start a word, ends with a blank or
// the end of the text.
bool YmHasSwitch(const char* pszSwitch) noexcept;
// The same test on a given text.
bool YmHasSwitchIn(const char* pszText, const char* pszSwitch) noexcept;

// Reports exception pReport that guard pGuard decided to report, then leaves
// the must-complete section (*pulNesting) and the trap mutex. Ends the
// program when this thread has reported before. Returns the handler's answer.
ULONG YmTrapReport(PEXCEPTIONREPORTRECORD pReport, CYmGuard* pGuard, PCONTEXTRECORD pContext,
                   PULONG pulNesting) noexcept;
