// The keys of a run, one row per key: how it is read, the command it sends,
// its name (as the README's key table names it) and its text in the panel's
// key legend. The keyboard thread dispatches from the rows
// (console/KeyActions.cpp), the legend is drawn from them
// (console/PanelFrame.cpp).
#pragma once

#include "os2vio.h"

enum KeyKind : UCHAR {
  KEY_CHARACTER,  // a final character; a letter in either case
  KEY_EXTENDED,   // an extended key by its scan code, no shift key held
  KEY_SHIFTED,    // an extended key with a shift key held
};

// Which runs a key acts in.
enum KeyRuns : UCHAR { RUNS_ALL, RUNS_PLAYING, RUNS_RECORDING };

enum KeyCommand : UCHAR {
  KEYCMD_END,            // Esc: the run ends (the keyboard thread with it)
  KEYCMD_PAUSE,
  KEYCMD_NEXT_FILE,
  KEYCMD_PREVIOUS_FILE,
  KEYCMD_VOLUME,         // by dArg
  KEYCMD_MASTER_VOLUME,  // by dArg
  KEYCMD_NEW_FILE,
  KEYCMD_SPEED_BY,       // dArg
  KEYCMD_SPEED_TO,       // dArg
  KEYCMD_MODE,
  KEYCMD_QUALITY,
  KEYCMD_DIRECTION,
  KEYCMD_SEEK_TO,        // dArg seconds
  KEYCMD_SEEK_BY,        // dArg seconds
  KEYCMD_SEEK_END,
  KEYCMD_WAVEFORM,       // the oscillator's waveform dArg
  KEYCMD_SUSPEND_NOTICE, // Ctrl+Z while recording: how to end it, on the message row
};

// A cell of the key legend: its text on the play legend's two rows and on
// the record legend's one row (null: the key is not in that legend). Keys
// that share a cell ("+-") give its text on the first of their rows only.
struct KeyLegend {
  UCHAR ucPlayCell;    // 1 .. KEY_LEGEND_PLAY_CELLS, 0: none
  UCHAR ucRecordCell;  // 1 .. KEY_LEGEND_RECORD_CELLS, 0: none
  PCSZ pszPlayKeys;    // upper row of the play legend
  PCSZ pszPlayAction;  // lower row of the play legend
  PCSZ pszRecord;      // the record legend's row
};

struct KeyRow {
  KeyKind kind;
  UCHAR ucCode;  // the character (a letter as a capital) or the scan code
  KeyRuns runs;
  KeyCommand command;
  double dArg;
  PCSZ pszName;  // "Esc", "Shift+Up", "Ctrl+]", ...
  KeyLegend legend;
};

enum : ULONG { KEY_LEGEND_PLAY_CELLS = 9, KEY_LEGEND_RECORD_CELLS = 4 };

extern const KeyRow aKeyTable[];
extern const ULONG cKeyTableRows;

// The row of a key read in a run (fRecord: recording), or null.
const KeyRow* FindKeyRow(const KBDKEYINFO& key, ULONG fRecord);
// The texts of legend cell ulCell (from 1): the play legend's upper or
// lower row, or the record legend's row; "" when no row has it.
PCSZ PlayLegendKeys(ULONG ulCell);
PCSZ PlayLegendAction(ULONG ulCell);
PCSZ RecordLegend(ULONG ulCell);
