// Installing the layer's signal handlers (at load).
#pragma once

#include "os2cp.h"

namespace cp {

// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP as exceptions (FaultSignals.cpp).
void InstallFaultHandlers();
// SIGINT, SIGTERM, SIGHUP as XCPT_SIGNAL and the interrupt routine
// (InterruptSignals.cpp); SIGPIPE ignored; the ending signals
// (EndingSignals.h).
void InstallInterruptHandlers();
// Async-signal-safe: hands sig to the interrupt reader thread; false when no
// interrupt routine is set or the reader is not there.
bool PostToInterruptReader(int sig);
// The routine set with DosSetInterruptRoutine, or null.
PFNINTERRUPT InterruptRoutine();

}  // namespace cp
