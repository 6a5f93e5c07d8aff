// A recording that got no audio leaves no file behind when it created the
// file itself, so that the same command can be tried again. A file that was
// there before the run is never removed.
#pragma once

#include "Mem.h"
#include "Wav.h"

class CEmptyRecording {
 public:
  CEmptyRecording() = default;
  // Removes the noted file if it still holds nothing but its header.
  ~CEmptyRecording();
  CEmptyRecording(const CEmptyRecording&) = delete;
  CEmptyRecording& operator=(const CEmptyRecording&) = delete;

  // After the open: notes the file when this open created it.
  void Note(const CWav& wav);

 private:
  CString strName;
  bool fNoted = false;
};
