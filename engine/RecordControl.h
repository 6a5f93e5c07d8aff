// CRecordControl: the commands that the console sends a run. The key and
// mouse threads act on the recorder/player only through these calls; each
// takes the locks it needs, and none is to be called with a lock held.
//
// Locks: the device's hmtxDart comes before the run's hmtxPos (the mixer's
// callback holds hmtxDart and takes hmtxPos in ReadHandler). A command
// therefore never holds hmtxPos while it sends the device a command (drop,
// refill, pause, volume): it takes hmtxPos only around what it changes in
// the position, speed and direction.
//
// The commands are implemented one concept to a file:
//   engine/RecordControlSeek.cpp    Seek, SyncPosition
//   engine/RecordControlSpeed.cpp   SpeedTo, SpeedBy, ToggleMode, ToggleQuality,
//                                   ToggleDirection
//   engine/RecordControlVolume.cpp  TogglePause, Volume, MasterVolume
//   engine/RecordControlFile.cpp    NewFile, Waveform
//   engine/RecordControlEnd.cpp     End, EndForFile
#pragma once

#include "os2def.h"

class CRecord;

// Where a seek goes: to a time (seconds from the file's start), by a time
// from the position (heard, while paused after a seek), to the end of the
// play window, or to part ulPart of cParts equal parts of the play window
// (a click on the progress row).
struct SeekTarget {
  enum Kind : UCHAR { TO, BY, END, PART };
  Kind kind;
  double dSeconds;
  ULONG ulPart;
  ULONG cParts;

  static SeekTarget To(double dSeconds) { return {TO, dSeconds, 0, 0}; }
  static SeekTarget By(double dSeconds) { return {BY, dSeconds, 0, 0}; }
  static SeekTarget End() { return {END, 0.0, 0, 0}; }
  static SeekTarget Part(ULONG ulPart, ULONG cParts) { return {PART, 0.0, ulPart, cParts}; }
};

// What became of a command.
enum ControlResult : UCHAR {
  CONTROL_DONE = 0,
  CONTROL_IGNORED,       // not for this run (a play command while recording, a switch not given)
  CONTROL_REFUSED_PIPE,  // playing from a pipe, which cannot seek or turn
};

class CRecordControl {
 public:
  explicit CRecordControl(CRecord& rec) : rec(rec) {}

  // Playing: the position moves at once (what the mixer and the device hold
  // is dropped and the buffers are filled anew; a paused run stays paused
  // and its position fields show the target). Once used, the end of the
  // file no longer ends playing.
  ControlResult Seek(const SeekTarget& target);
  // Playing: the position the panel shows follows the file (while paused
  // after a seek: the position that will be heard).
  void SyncPosition();

  // Playing: the speed (rounded to 0.001, at most 100, below 0.001 silence),
  // a step of it, the real/block mode, the high mode, the direction.
  ControlResult SpeedTo(double dSpeed);
  ControlResult SpeedBy(double dStep);
  ControlResult ToggleMode();
  ControlResult ToggleQuality();
  ControlResult ToggleDirection();

  // Pause or resume; a step of the volume (playing) or gain (recording), of
  // the master volume.
  void TogglePause();
  void Volume(LONG lStep);
  void MasterVolume(LONG lStep);

  // Recording with the new-file switch: the writer goes on in the next file
  // now. The oscillator's waveform (only with the oscillator switch; the
  // file's own samples always).
  ControlResult NewFile();
  ControlResult Waveform(UCHAR ucWaveform);

  // Ends the run as Esc does (result 27; the main and writer threads back
  // to regular priority), or, playing a list, for the next (+1) or the
  // previous (-1) file (result 0).
  void End();
  void EndForFile(LONG lStep);

 private:
  CRecord& rec;
};
