// The keyboard thread's dispatch: a key's row of the key table names the
// command, which goes to the run through CRecordControl.
#include "KeyActions.h"

#include "KeyTable.h"
#include "PanelLayout.h"
#include "PanelPlace.h"
#include "PipeNotice.h"
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

// A command refused for a pipe tells so on the panel.
void Answer(CRecord& rec, ControlResult result) {
  YM_GUARD("Answer");
  // Only the pipe refusal is shown; any other result passes without a notice.
  if (result == CONTROL_REFUSED_PIPE) ShowPipeNotice(rec);
}

// Volume commands take whole steps, while the table holds doubles. The cast drops any fraction, so
// a volume row with 0.5 would do nothing; the rows there use +1 and -1.
LONG Step(double dArg) { return static_cast<LONG>(dArg); }

}  // namespace

// Looks the key up for the current kind of run and turns its row into one call on a short-lived
// CRecordControl. A key without a usable row is ignored, and the keyboard thread goes on.
KeyOutcome DoKey(CRecord& rec, const KBDKEYINFO& key) {
  YM_GUARD("DoKey");
  const KeyRow* pRow = FindKeyRow(key, rec.fRecord);
  if (!pRow) return KEY_GOES_ON;
  CRecordControl ctl(rec);
  switch (pRow->command) {
    // Nothing is sent to the run here, unlike the two file keys below, which end the run before
    // they return.
    case KEYCMD_END: return KEY_ENDS_RUN;
    case KEYCMD_NEXT_FILE: ctl.EndForFile(+1); return KEY_ENDED_FILE;
    case KEYCMD_PREVIOUS_FILE: ctl.EndForFile(-1); return KEY_ENDED_FILE;
    case KEYCMD_PAUSE: ctl.TogglePause(); break;
    case KEYCMD_VOLUME: ctl.Volume(Step(pRow->dArg)); break;
    case KEYCMD_MASTER_VOLUME: ctl.MasterVolume(Step(pRow->dArg)); break;
    case KEYCMD_NEW_FILE: ctl.NewFile(); break;
    case KEYCMD_SPEED_BY: ctl.SpeedBy(pRow->dArg); break;
    case KEYCMD_SPEED_TO: ctl.SpeedTo(pRow->dArg); break;
    case KEYCMD_MODE: ctl.ToggleMode(); break;
    case KEYCMD_QUALITY: ctl.ToggleQuality(); break;
    case KEYCMD_DIRECTION: Answer(rec, ctl.ToggleDirection()); break;
    case KEYCMD_SEEK_TO: Answer(rec, ctl.Seek(SeekTarget::To(pRow->dArg))); break;
    case KEYCMD_SEEK_BY: Answer(rec, ctl.Seek(SeekTarget::By(pRow->dArg))); break;
    case KEYCMD_SEEK_END: Answer(rec, ctl.Seek(SeekTarget::End())); break;
    // The waveform code sits in the row's double argument and is narrowed back to a byte here.
    case KEYCMD_WAVEFORM: ctl.Waveform(static_cast<UCHAR>(pRow->dArg)); break;
    case KEYCMD_SUSPEND_NOTICE:
      // Beside the drive space, which shares the message row.
      YmVioWrtCharStrAt(PanelOf(rec).taWait1, "Ctrl+Z: Esc ends recording");
      break;
  }
  return KEY_GOES_ON;
}

void RefreshAfterKey(CRecord& rec) {
  YM_GUARD("RefreshAfterKey");
  if (rec.fRecord) return;
  if (rec.opt.fOsz)
    YmVioWrtCharStr(PanelOf(rec).usPanelRow + panel::ROW_VOLUMES, PanelOf(rec).usPanelCol + panel::COL_FREQUENCY,
                    "% 8lu", static_cast<ULONG>(rec.wav.osc.ulTargetFrequency.load()));
  // The position is synced before Status so that the fields are drawn from the place the key has
  // moved to.
  CRecordControl(rec).SyncPosition();
  rec.Status();
}

// The second half of Esc: DoKey has only reported KEY_ENDS_RUN, and this call sends the End.
void EndByKey(CRecord& rec) {
  YM_GUARD("EndByKey");
  CRecordControl(rec).End();
}
