// The key tables of the keyboard thread.
#include "KeyActions.h"

#include "Oscillator.h"
#include "PanelLayout.h"
#include "PipeNotice.h"
#include "PosLock.h"
#include "PanelPlace.h"
#include "Record.h"
#include "SeekHeard.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

enum : ULONG { SHIFT_KEYS = KBDSTF_RIGHTSHIFT | KBDSTF_LEFTSHIFT, MAIN_THREAD = 1 };

enum : ULONG { SEEK_ABSOLUTE = 0, SEEK_RELATIVE = 1 };

const double SPEED_STEP_FINE = 0.001;
const double SPEED_STEP_WHOLE = 1.0;

// The user changed speed, mode, direction or position: playback no longer
// ends at the end of the file.
void Mark(CRecord& rec) {
  YM_GUARD("Mark");
  rec.fInteractive = 1;
}

void ChangeSpeed(CRecord& rec, double dNewSpeed) {
  YM_GUARD("ChangeSpeed");
  Mark(rec);
  rec.ViewSpeed(rec.fReal, dNewSpeed);
}

void SeekBy(CRecord& rec, ULONG ulMethod, double dSeconds) {
  YM_GUARD("SeekBy");
  if (RefusedOnPipe(rec)) return;
  Mark(rec);
  DropBeforeSeek(rec);
  {
    CPosLock lock(rec.hmtxPos);
    if (ulMethod == SEEK_RELATIVE) SeekFromHeard(rec);
    rec.wav.Seek(ulMethod, dSeconds);
  }
  RefillAfterSeek(rec);
}

void SeekToEnd(CRecord& rec) {
  YM_GUARD("SeekToEnd");
  if (RefusedOnPipe(rec)) return;
  Mark(rec);
  DropBeforeSeek(rec);
  {
    CPosLock lock(rec.hmtxPos);
    rec.wav.Seek(SEEK_ABSOLUTE, rec.wav.EndTime());
  }
  RefillAfterSeek(rec);
}

void ToggleDirection(CRecord& rec) {
  YM_GUARD("ToggleDirection");
  if (RefusedOnPipe(rec)) return;
  Mark(rec);
  {
    CPosLock lock(rec.hmtxPos);
    rec.fBackward = rec.fBackward ? 0 : 1;
  }
  rec.ViewSpeed(rec.fReal, rec.dSpeed);
}

// The oscillator waveform of a character key, 0xFF for none.
UCHAR WaveformOf(UCHAR ch) {
  YM_GUARD("WaveformOf");
  switch (ch) {
    case 'S': case 's': return OSC_SINE;
    case 'T': case 't': return OSC_TRIANGLE;
    case 'L': case 'l': return OSC_RAMP_L;
    case 'R': case 'r': return OSC_RAMP_R;
    case 'C': case 'c': return OSC_SQUARE;
    case 'Z': case 'z': return OSC_COUNTER;
    default: return 0xFF;
  }
}

// The play keys among the characters; false for any other.
bool DoPlayCharacterKey(CRecord& rec, UCHAR ch) {
  YM_GUARD("DoPlayCharacterKey");
  switch (ch) {
    case 'B': case 'b': ToggleDirection(rec); return true;
    case 'M': case 'm':
      Mark(rec);
      rec.ViewSpeed(rec.fReal ? 0 : 1, rec.dSpeed);
      return true;
    case 'Q': case 'q':  // the high (band-limited) mode on or off
      Mark(rec);
      rec.SetQuality(rec.fHighQuality ? 0 : 1);
      return true;
    case '0': ChangeSpeed(rec, 1.0); return true;
    case '+': ChangeSpeed(rec, rec.dSpeed + SPEED_STEP_FINE); return true;
    case '-': ChangeSpeed(rec, rec.dSpeed - SPEED_STEP_FINE); return true;
    case KEY_NEXT_FILE: EndForFile(rec, +1); return true;
    case KEY_PREVIOUS_FILE: EndForFile(rec, -1); return true;
    case KEY_SPEED_UP: ChangeSpeed(rec, rec.dSpeed + SPEED_STEP_WHOLE); return true;
    case KEY_SPEED_DOWN: ChangeSpeed(rec, rec.dSpeed - SPEED_STEP_WHOLE); return true;
    default: return false;
  }
}

}  // namespace

void DoKey(CRecord& rec, const KBDKEYINFO& key) {
  YM_GUARD("DoKey");
  if (key.fbStatus == KEY_STATUS_FINAL)
    DoCharacterKey(rec, key.chChar);
  else if (key.fsState & SHIFT_KEYS)
    DoShiftedKey(rec, key.chScan);
  else
    DoExtendedKey(rec, key.chScan);
}

void DoCharacterKey(CRecord& rec, UCHAR ch) {
  YM_GUARD("DoCharacterKey");
  if (ch == ' ') {
    rec.SetPause(rec.fPaused ? 0 : 1);
    return;
  }
  if (ch == 'N' || ch == 'n') {
    if (rec.opt.fNewFileKey) {
      rec.fNewFile = 1;
      rec.ringBuffer.WakeReader();  // the writer changes the file now, not at its next piece
    }
    return;
  }
  if (ch == KEY_SUSPEND && rec.fRecord) {
    // Beside the drive space, which shares the message row.
    YmVioWrtCharStrAt(PanelOf(rec).taWait1, "Ctrl+Z: Esc ends recording");
    return;
  }
  if (ch == 'F' || ch == 'f') {
    rec.wav.osc.ucWaveform = OSC_FILE;
    return;
  }
  const UCHAR ucWaveform = WaveformOf(ch);
  if (ucWaveform != 0xFF) {
    if (rec.opt.fOsz) rec.wav.osc.ucWaveform = ucWaveform;
    return;
  }
  if (!rec.fRecord) DoPlayCharacterKey(rec, ch);
}

void DoShiftedKey(CRecord& rec, UCHAR ucScan) {
  YM_GUARD("DoShiftedKey");
  if (ucScan == SCAN_UP)
    rec.ChangeMasterVolume(+1);
  else if (ucScan == SCAN_DOWN)
    rec.ChangeMasterVolume(-1);
}

void DoExtendedKey(CRecord& rec, UCHAR ucScan) {
  YM_GUARD("DoExtendedKey");
  if (ucScan == SCAN_UP) {
    rec.ChangeVolume(+1);
    return;
  }
  if (ucScan == SCAN_DOWN) {
    rec.ChangeVolume(-1);
    return;
  }
  if (rec.fRecord) return;
  switch (ucScan) {
    case SCAN_HOME: SeekBy(rec, SEEK_ABSOLUTE, 0.0); break;
    case SCAN_PGUP: SeekBy(rec, SEEK_RELATIVE, -10.0); break;
    case SCAN_LEFT: SeekBy(rec, SEEK_RELATIVE, -1.0); break;
    case SCAN_RIGHT: SeekBy(rec, SEEK_RELATIVE, +1.0); break;
    case SCAN_END: SeekToEnd(rec); break;
    case SCAN_PGDN: SeekBy(rec, SEEK_RELATIVE, +10.0); break;
    case SCAN_CTRL_PAD_PLUS: ChangeSpeed(rec, rec.dSpeed + SPEED_STEP_WHOLE); break;
    case SCAN_CTRL_PAD_MINUS: ChangeSpeed(rec, rec.dSpeed - SPEED_STEP_WHOLE); break;
    default: break;
  }
}

void RefreshAfterKey(CRecord& rec) {
  YM_GUARD("RefreshAfterKey");
  if (rec.fRecord) return;
  if (rec.opt.fOsz)
    YmVioWrtCharStr(PanelOf(rec).usPanelRow + panel::ROW_VOLUMES, PanelOf(rec).usPanelCol + panel::COL_FREQUENCY,
                    "% 8lu", static_cast<ULONG>(rec.wav.osc.ulTargetFrequency.load()));
  {
    CPosLock lock(rec.hmtxPos);
    rec.ullBytes = HeardPosition(rec);
  }
  rec.Status();
}

void EndForFile(CRecord& rec, LONG lStep) {
  YM_GUARD("EndForFile");
  rec.lFileStep = lStep;
  rec.fEnded = 1;
  rec.wav.CancelPipe();
  rec.Close();
  DosPostEventSem(rec.hevStop);
}

void EndByKey(CRecord& rec) {
  YM_GUARD("EndByKey");
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, MAIN_THREAD);
  if (rec.tidBuffer) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, rec.tidBuffer);
  rec.ulResult = YM_RECORD_RESULT_ESC;
  rec.fEnded = 1;
  rec.wav.CancelPipe();
  rec.Close();
  DosPostEventSem(rec.hevStop);
}
