// The key table. The legend's arrows are code page 437 cells: 0x18 up,
// 0x19 down, 0x1A right, 0x1B left.
#include "KeyTable.h"

#include "Oscillator.h"
#include "Trap.h"

namespace {

// CH_ values are compared with a key's character, SCAN_ values with its scan code. The two ranges
// overlap: SCAN_RIGHT is 0x4D, which is also 'M'. Only the row's kind keeps them apart, so a SCAN_
// code must never stand in a KEY_CHARACTER row.
enum : UCHAR {
  CH_ESC = 0x1B,
  CH_SUSPEND = 0x1A,     // Ctrl+Z
  CH_SPEED_UP = 0x1D,    // Ctrl+]
  CH_SPEED_DOWN = 0x1F,  // Ctrl+_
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
  KEY_STATUS_FINAL = 0x40,  // fbStatus of a final character
};

// Either shift key alone is enough, since KeyOf tests for any bit of this mask.
enum : USHORT { SHIFT_KEYS = KBDSTF_RIGHTSHIFT | KBDSTF_LEFTSHIFT };

const double SPEED_STEP_FINE = 0.001;
const double SPEED_STEP_WHOLE = 1.0;

// Cell 0 stands for no cell. Its texts are null, so even a lookup of cell 0 skips these rows and
// yields an empty string.
const KeyLegend NO_LEGEND = {0, 0, nullptr, nullptr, nullptr};

}  // namespace

// Each pair of kind and code may occur once only, because FindKeyRow stops at the first match.
// Letters must be upper case, as KeyOf folds typed letters before the lookup. Where two keys share
// a legend cell, as Up and Down share cell 4, one row carries the text and the other has nulls.
// The number before the key's name is the command's argument: a signed step, a target, or an OSC_
// code.
const KeyRow aKeyTable[] = {
    {KEY_CHARACTER, CH_ESC, RUNS_ALL, KEYCMD_END, 0, "Esc", {1, 1, "ESC ", "exit", "ESC exit"}},
    {KEY_CHARACTER, ' ', RUNS_ALL, KEYCMD_PAUSE, 0, "Space",
     {2, 2, "space", "pause", "space pause"}},
    {KEY_CHARACTER, '>', RUNS_PLAYING, KEYCMD_NEXT_FILE, 0, ">", NO_LEGEND},
    {KEY_CHARACTER, '<', RUNS_PLAYING, KEYCMD_PREVIOUS_FILE, 0, "<", NO_LEGEND},
    {KEY_EXTENDED, SCAN_UP, RUNS_ALL, KEYCMD_VOLUME, +1, "Up", {4, 4, "\x18\x19 ", "vol", "\x18\x19 R.vol"}},
    {KEY_EXTENDED, SCAN_DOWN, RUNS_ALL, KEYCMD_VOLUME, -1, "Down", {4, 4, nullptr, nullptr, nullptr}},
    {KEY_SHIFTED, SCAN_UP, RUNS_ALL, KEYCMD_MASTER_VOLUME, +1, "Shift+Up",
     {3, 3, "shift+\x18\x19", " M.vol  ", "shift+\x18\x19 M.vol"}},
    {KEY_SHIFTED, SCAN_DOWN, RUNS_ALL, KEYCMD_MASTER_VOLUME, -1, "Shift+Down",
     {3, 3, nullptr, nullptr, nullptr}},
    {KEY_CHARACTER, 'N', RUNS_ALL, KEYCMD_NEW_FILE, 0, "N", NO_LEGEND},
    {KEY_CHARACTER, CH_SUSPEND, RUNS_RECORDING, KEYCMD_SUSPEND_NOTICE, 0, "Ctrl+Z", NO_LEGEND},
    {KEY_CHARACTER, '+', RUNS_PLAYING, KEYCMD_SPEED_BY, +SPEED_STEP_FINE, "+",
     {5, 0, "  +- ", "speed", nullptr}},
    {KEY_CHARACTER, '-', RUNS_PLAYING, KEYCMD_SPEED_BY, -SPEED_STEP_FINE, "-",
     {5, 0, nullptr, nullptr, nullptr}},
    {KEY_CHARACTER, CH_SPEED_UP, RUNS_PLAYING, KEYCMD_SPEED_BY, +SPEED_STEP_WHOLE, "Ctrl+]",
     NO_LEGEND},
    {KEY_CHARACTER, CH_SPEED_DOWN, RUNS_PLAYING, KEYCMD_SPEED_BY, -SPEED_STEP_WHOLE, "Ctrl+_",
     NO_LEGEND},
    {KEY_EXTENDED, SCAN_CTRL_PAD_PLUS, RUNS_PLAYING, KEYCMD_SPEED_BY, +SPEED_STEP_WHOLE,
     "Ctrl+keypad plus", NO_LEGEND},
    {KEY_EXTENDED, SCAN_CTRL_PAD_MINUS, RUNS_PLAYING, KEYCMD_SPEED_BY, -SPEED_STEP_WHOLE,
     "Ctrl+keypad minus", NO_LEGEND},
    {KEY_CHARACTER, '0', RUNS_PLAYING, KEYCMD_SPEED_TO, 1.0, "0", NO_LEGEND},
    {KEY_CHARACTER, 'M', RUNS_PLAYING, KEYCMD_MODE, 0, "M", {6, 0, " M  ", "mode", nullptr}},
    {KEY_CHARACTER, 'Q', RUNS_PLAYING, KEYCMD_QUALITY, 0, "Q", NO_LEGEND},
    {KEY_CHARACTER, 'B', RUNS_PLAYING, KEYCMD_DIRECTION, 0, "B",
     {9, 0, "    B         ", "play backw.   ", nullptr}},
    {KEY_EXTENDED, SCAN_LEFT, RUNS_PLAYING, KEYCMD_SEEK_BY, -1.0, "Left",
     {7, 0, "     \x1b    \x1a  ", "1s back/forw.", nullptr}},
    {KEY_EXTENDED, SCAN_RIGHT, RUNS_PLAYING, KEYCMD_SEEK_BY, +1.0, "Right",
     {7, 0, nullptr, nullptr, nullptr}},
    {KEY_EXTENDED, SCAN_PGUP, RUNS_PLAYING, KEYCMD_SEEK_BY, -10.0, "PgUp",
     {8, 0, "    PgUp PgDn ", "10s back/forw.", nullptr}},
    {KEY_EXTENDED, SCAN_PGDN, RUNS_PLAYING, KEYCMD_SEEK_BY, +10.0, "PgDn",
     {8, 0, nullptr, nullptr, nullptr}},
    {KEY_EXTENDED, SCAN_HOME, RUNS_PLAYING, KEYCMD_SEEK_TO, 0.0, "Home", NO_LEGEND},
    {KEY_EXTENDED, SCAN_END, RUNS_PLAYING, KEYCMD_SEEK_END, 0, "End", NO_LEGEND},
    {KEY_CHARACTER, 'F', RUNS_ALL, KEYCMD_WAVEFORM, OSC_FILE, "F", NO_LEGEND},
    {KEY_CHARACTER, 'S', RUNS_ALL, KEYCMD_WAVEFORM, OSC_SINE, "S", NO_LEGEND},
    {KEY_CHARACTER, 'T', RUNS_ALL, KEYCMD_WAVEFORM, OSC_TRIANGLE, "T", NO_LEGEND},
    {KEY_CHARACTER, 'L', RUNS_ALL, KEYCMD_WAVEFORM, OSC_RAMP_L, "L", NO_LEGEND},
    {KEY_CHARACTER, 'R', RUNS_ALL, KEYCMD_WAVEFORM, OSC_RAMP_R, "R", NO_LEGEND},
    {KEY_CHARACTER, 'C', RUNS_ALL, KEYCMD_WAVEFORM, OSC_SQUARE, "C", NO_LEGEND},
    {KEY_CHARACTER, 'Z', RUNS_ALL, KEYCMD_WAVEFORM, OSC_COUNTER, "Z", NO_LEGEND},
};

const ULONG cKeyTableRows = sizeof(aKeyTable) / sizeof(aKeyTable[0]);

namespace {

// The kind and code a key is looked up by.
void KeyOf(const KBDKEYINFO& key, KeyKind* pKind, UCHAR* pucCode) {
  YM_GUARD("KeyOf");
  // The status must equal 0x40 exactly; with any further bit set the key is looked up by its scan
  // code instead. Shift matters only on that second path: Shift+Left becomes KEY_SHIFTED with
  // 0x4B, which has no row, so it does nothing.
  if (key.fbStatus == KEY_STATUS_FINAL) {
    *pKind = KEY_CHARACTER;
    // Only ASCII letters are folded, so 'q' finds the row of 'Q', while control codes, digits and
    // signs pass unchanged.
    const UCHAR ch = key.chChar;
    *pucCode = ch >= 'a' && ch <= 'z' ? static_cast<UCHAR>(ch - 'a' + 'A') : ch;
    return;
  }
  *pKind = key.fsState & SHIFT_KEYS ? KEY_SHIFTED : KEY_EXTENDED;
  *pucCode = key.chScan;
}

bool ActsIn(KeyRuns runs, ULONG fRecord) {
  // For a row limited to one kind of run, both sides must agree. With RUNS_PLAYING and fRecord 1
  // it compares false with true, and the row is off; with fRecord 0 it compares false with false,
  // and the row acts. The test against 0 lets any nonzero fRecord count as recording.
  return runs == RUNS_ALL || (runs == RUNS_RECORDING) == (fRecord != 0);
}

}  // namespace

// Returns a pointer into the static table, or null when the key has no row or its row does not act
// in this run.
const KeyRow* FindKeyRow(const KBDKEYINFO& key, ULONG fRecord) {
  YM_GUARD("FindKeyRow");
  KeyKind kind;
  UCHAR ucCode;
  KeyOf(key, &kind, &ucCode);
  for (ULONG i = 0; i < cKeyTableRows; i++) {
    const KeyRow& row = aKeyTable[i];
    // The search ends at the matching key even when the row is off for this run: '>' while
    // recording gives null at once. A second row for the same key, meant for the other kind of
    // run, would therefore never be reached.
    if (row.kind == kind && row.ucCode == ucCode) return ActsIn(row.runs, fRecord) ? &row : nullptr;
  }
  return nullptr;
}

namespace {

// The text of legend cell ulCell: the first row in that cell (pCell) that
// gives the text (pText).
PCSZ CellText(UCHAR KeyLegend::*pCell, PCSZ KeyLegend::*pText, ULONG ulCell) {
  YM_GUARD("CellText");
  for (ULONG i = 0; i < cKeyTableRows; i++) {
    const KeyLegend& legend = aKeyTable[i].legend;
    // Both the cell and the text must fit, so a row that shares a cell but has a null text is
    // passed over. Cell 5 gives "speed" from the '+' row for playing, but nothing for recording,
    // where no row names cell 5.
    if (legend.*pCell == ulCell && legend.*pText) return legend.*pText;
  }
  // An unused cell gives an empty string rather than null, so callers can print the result without
  // a test.
  return "";
}

}  // namespace

PCSZ PlayLegendKeys(ULONG ulCell) {
  return CellText(&KeyLegend::ucPlayCell, &KeyLegend::pszPlayKeys, ulCell);
}

PCSZ PlayLegendAction(ULONG ulCell) {
  return CellText(&KeyLegend::ucPlayCell, &KeyLegend::pszPlayAction, ulCell);
}

PCSZ RecordLegend(ULONG ulCell) {
  return CellText(&KeyLegend::ucRecordCell, &KeyLegend::pszRecord, ulCell);
}
