// The run stage: the multimedia libraries, then the record or play sequence.
#include "RunStage.h"

#include <cstdio>

#include "Entry.h"
#include "RunPlay.h"
#include "RunRecord.h"
#include "Trap.h"
#include "mciLib.h"

LONG RunStage(const CRunSettings& rs) {
  YM_GUARD("RunStage");
  if (!rs.opt.fDebug && !MciLibLoad()) {
    std::fputs("Multimedia-DLLs not found\n", stderr);
    std::fflush(stderr);
    return YM_EXIT_NO_MULTIMEDIA;
  }
  if (rs.fRecord) return RunRecord(rs);
  return RunPlay(rs);
}
