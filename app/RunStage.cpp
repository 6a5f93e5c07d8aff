// The run stage: the multimedia libraries, then the record or play sequence.
#include "RunStage.h"

#include <cstdio>

#include "ProcessSettings.h"
#include "RunRecord.h"
#include "Trap.h"
#include "mciLib.h"

namespace {

// Until the player is built, a command line that plays ends here.
LONG RunPlayNotBuilt(CRunSettings&) {
  YM_GUARD("RunPlayNotBuilt");
  std::fputs("sonilo: playing is not built yet\n", stderr);
  return 1;
}

}  // namespace

LONG RunStage(CRunSettings& rs) {
  YM_GUARD("RunStage");
  if (!fDebug && !MciLibLoad()) {
    std::fputs("Multimedia-DLLs not found\n", stderr);
    std::fflush(stderr);
    return 0;
  }
  if (rs.fRecord) return RunRecord(rs);
  return RunPlayNotBuilt(rs);
}
