// Installing the layer's signal handlers (at load).
#pragma once

namespace cp {

// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP as exceptions (FaultSignals.cpp).
void InstallFaultHandlers();
// SIGINT, SIGTERM, SIGHUP as XCPT_SIGNAL and the interrupt routine
// (InterruptSignals.cpp); SIGPIPE and SIGXFSZ ignored.
void InstallInterruptHandlers();

}  // namespace cp
