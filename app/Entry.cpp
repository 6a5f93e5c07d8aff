// The run sequence of the program entry.
#include "Entry.h"

#include "Clock.h"
#include "File.h"
#include "ListDevices.h"
#include "LongOptions.h"
#include "OptionLoop.h"
#include "OptionTable.h"
#include "RunError.h"
#include "SpeedOptions.h"
#include "Trap.h"
#include "Usage.h"
#include "Validate.h"
#include "os2cp.h"

namespace {

// Parse stage: the parser reads and checks the whole command line, then the
// options are applied in order. Parser errors reach the caller as CString.
void ParseCommandLine(CRunSettings& rs, PCSZ pszCommandLine) {
  YM_GUARD("ParseCommandLine");
  CYmArg arg(aOptionTable, OPTION_TABLE_COUNT, pszCommandLine);
  if (CFile::Has64BitApi()) {
    rs.f64BitApi = 1;
    rs.opt.ullMaxFileSize = YM_MAX_FILE_SIZE_64;
  }
  ApplyOptions(arg, rs);
}

}  // namespace

void SetMainPriority() {
  YM_GUARD("SetMainPriority");
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}

LONG ProgramEntry(PFNRUNSTAGE pfnRunStage, PCSZ pszCommandLine) {
  YM_GUARD("ProgramEntry");
  CRunSettings rs;
  try {
    const CString strRest = TakeLongOptions(pszCommandLine, OPTSTAGE_FIRST, rs);
    if (rs.fHelp) {
      ShowUsage(nullptr);
      return 0;
    }
    if (rs.fVersion) {
      PrintVersion();
      return 0;
    }
    if (rs.fListDevices) return ListDevices();
    const CString strOptions = TakeSpeedOptions(strRest.Text(), rs);
    ParseCommandLine(rs, strOptions.Text());
    CheckSpeedOptions(rs);
  } catch (CString& str) {
    ShowUsage(str.Text(), YM_EXIT_USAGE);
    return YM_EXIT_USAGE;
  }
  LONG lEarlyExit = 0;
  if (!ValidateSettings(rs, ClockNow(), ClockToday(), &lEarlyExit)) return lEarlyExit;
  SetMainPriority();

  ResetRunError();
  LONG lExit = 0;
  try {
    const CRunSettings& settings = rs;  // from here on only read
    lExit = pfnRunStage(settings);
  } catch (CString& str) {
    ReportRunError(str);
  }
  // An error reported by any thread during the run outranks how it ended.
  if (RunErrorReported()) lExit = YM_EXIT_RUN_ERROR;
  return lExit;
}
