// What the keys do: the keyboard thread reads a key and hands it here.
// Keys marked "playing" do nothing while recording.
#pragma once

#include "os2vio.h"

class CRecord;

enum : UCHAR {
  KEY_ESC = 27,
  KEY_STATUS_FINAL = 0x40,  // a final character, not an extended key
  KEY_SPEED_UP = 0x1D,      // Ctrl+]
  KEY_SPEED_DOWN = 0x1F,    // Ctrl+_
  KEY_NEXT_FILE = '>',
  KEY_PREVIOUS_FILE = '<',
  KEY_SUSPEND = 0x1A,       // Ctrl+Z, a key while recording
  SCAN_HOME = 0x47,
  SCAN_UP = 0x48,
  SCAN_PGUP = 0x49,
  SCAN_LEFT = 0x4B,
  SCAN_RIGHT = 0x4D,
  SCAN_END = 0x4F,
  SCAN_DOWN = 0x50,
  SCAN_PGDN = 0x51,
  SCAN_CTRL_PAD_MINUS = 0x8E,
  SCAN_CTRL_PAD_PLUS = 0x90,
};

// Acts on one key: a final character by its code, an extended key by its
// scan code (with a shift key held: the master volume keys only).
void DoKey(CRecord& rec, const KBDKEYINFO& key);
// Character keys: blank pauses and resumes, N starts a new file ("/en"),
// F and S T L R C Z ("/osz") pick the oscillator's waveform; playing: B
// direction, M mode, 0 + - and Ctrl+] Ctrl+_ the speed, > and < the next
// and the previous file; recording: Ctrl+Z (which does not stop a
// recording) says on the message row how to end it.
void DoCharacterKey(CRecord& rec, UCHAR ch);
// Extended keys with shift: up and down change the master volume.
void DoShiftedKey(CRecord& rec, UCHAR ucScan);
// Extended keys: up and down change the volume; playing: Home, End, the
// arrows and PgUp/PgDn seek, Ctrl with keypad plus and minus change the
// speed by 1.
void DoExtendedKey(CRecord& rec, UCHAR ucScan);
// After every key when playing: the oscillator's target frequency ("/osz"),
// the position from the file, the position fields.
void RefreshAfterKey(CRecord& rec);
// Esc: the main and writer threads back to regular priority, result 27,
// the run ended, the device closed, hevStop posted.
void EndByKey(CRecord& rec);
// Playing: ">" and "<" end this file's run for the next (+1) or the previous
// (-1) file of the command line; the run's result stays 0.
void EndForFile(CRecord& rec, LONG lStep);
