// Removing the file of a recording that got no audio.
#include "EmptyRecording.h"

#include "Trap.h"
#include "WavHeader.h"
#include "os2cp.h"

void CEmptyRecording::Note(const CWav& wav) {
  YM_GUARD("CEmptyRecording::Note");
  fNoted = wav.fCreated != 0;
  if (fNoted) strName = wav.strName;
}

CEmptyRecording::~CEmptyRecording() {
  YM_GUARD("CEmptyRecording::~CEmptyRecording");
  if (!fNoted) return;
  // Runs after the recorder/player is gone: the file is closed and its
  // header finished. Only the bare header means that nothing was recorded.
  FILESTATUS3L fs{};
  if (DosQueryPathInfo(strName.Text(), FIL_STANDARDL, &fs, sizeof fs) != NO_ERROR) return;
  if (fs.cbFile == static_cast<LONGLONG>(WAV_HEADER_SIZE)) DosDelete(strName.Text());
}
