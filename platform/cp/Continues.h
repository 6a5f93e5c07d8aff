// The count of continues after a stop (SIGCONT). The layer counts them from
// load on; the terminal's own SIGCONT handler counts through NoteContinue.
#pragma once

namespace cp {

void InstallContinueCounter();
// Async-signal-safe.
void NoteContinue();

}  // namespace cp
