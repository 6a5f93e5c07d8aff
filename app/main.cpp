// Program entry: Sonilo plays and records WAV files.
#include <cstdio>

#include "Entry.h"
#include "Trap.h"

namespace {

// Until the recorder and the player are built, a command line that passes
// validation ends here.
LONG RunStageNotBuilt(CRunSettings&) {
  YM_GUARD("RunStageNotBuilt");
  std::fputs("sonilo: the run stage (playing and recording) is not built yet\n", stderr);
  return 1;
}

}  // namespace

int main() {
  YM_GUARD("main");
  return ProgramEntry(RunStageNotBuilt);
}
