// Start-up of the layer's threads, information blocks and signal handlers,
// before any other static initializer of the layer runs.
#include <cstdlib>

#include "InfoBlocks.h"
#include "Signals.h"
#include "StandardDescriptors.h"
#include "ThreadTable.h"

namespace {

void RunRestoreHooksAtExit() { DosRunRestoreHooks(); }

__attribute__((constructor(101))) void InitLayer() {
  cp::OpenMissingStandardDescriptors();
  cp::InitThreadTable();
  cp::InitInfoBlocks();
  cp::InstallFaultHandlers();
  cp::InstallInterruptHandlers();
  std::atexit(RunRestoreHooksAtExit);
}

}  // namespace
