// What the recording goes to and what plays: the next file of a recording,
// the oscillator's waveform.
#include "Oscillator.h"
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"

ControlResult CRecordControl::NewFile() {
  YM_GUARD("CRecordControl::NewFile");
  if (!rec.opt.fNewFileKey) return CONTROL_IGNORED;
  rec.fNewFile = 1;
  rec.ringBuffer.WakeReader();  // the writer changes the file now, not at its next piece
  return CONTROL_DONE;
}

ControlResult CRecordControl::Waveform(UCHAR ucWaveform) {
  YM_GUARD("CRecordControl::Waveform");
  if (ucWaveform != OSC_FILE && !rec.opt.fOsz) return CONTROL_IGNORED;
  rec.wav.osc.ucWaveform = ucWaveform;
  return CONTROL_DONE;
}
