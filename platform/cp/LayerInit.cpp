// Start-up of the layer's threads, information blocks and signal handlers,
// before any other static initializer of the layer runs.
#include <cstdio>
#include <cstdlib>

#include "Continues.h"
#include "EndingSignals.h"
#include "InfoBlocks.h"
#include "InheritedIgnores.h"
#include "ProcessEnd.h"
#include "Signals.h"
#include "StandardDescriptors.h"
#include "TerminalStreams.h"
#include "ThreadTable.h"

namespace {

void RunRestoreHooksAtExit() { DosRunRestoreHooks(); }

// The last thing a normal exit does (registered first): a run that an
// ending signal ended ends the process by that signal.
void DieByPendingSignalAtExit() {
  if (const int sig = cp::PendingEndingSignal()) {
    std::fflush(nullptr);
    cp::DieBySignal(sig);
  }
}

__attribute__((constructor(101))) void InitLayer() {
  cp::OpenMissingStandardDescriptors();
  cp::GuardTerminalStreams();
  cp::InitThreadTable();
  cp::InitInfoBlocks();
  cp::NoteInheritedIgnores();  // before the layer sets any handler
  cp::InstallFaultHandlers();
  cp::InstallInterruptHandlers();
  cp::InstallContinueCounter();
  std::atexit(DieByPendingSignalAtExit);
  std::atexit(RunRestoreHooksAtExit);
}

}  // namespace
