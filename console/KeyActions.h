// What the keys do: the keyboard thread reads a key and hands it here; its
// row of the key table (KeyTable.h) names the command it sends the run.
// Keys of the playing rows do nothing while recording.
#pragma once

#include "os2vio.h"

class CRecord;

enum KeyOutcome { KEY_GOES_ON, KEY_ENDED_FILE, KEY_ENDS_RUN };

// Sends the command of one key. KEY_ENDED_FILE: the run has ended for the
// next or the previous file of a list; KEY_ENDS_RUN: Esc, which the
// keyboard thread sends once the panel shows the position (EndByKey).
// Either ends the keyboard thread.
KeyOutcome DoKey(CRecord& rec, const KBDKEYINFO& key);
// After every key when playing: the oscillator's target frequency ("/osz"),
// the position from the file, the position fields.
void RefreshAfterKey(CRecord& rec);
// Esc: the End command.
void EndByKey(CRecord& rec);
