// Where the panel of a run stands on the screen and what the console drew
// last on it: laid out by GetCurPos, kept by the console view for each
// recorder it is attached to (the engine holds it without knowing it).
#pragma once

#include <atomic>

#include "VioWrt.h"
#include "os2def.h"

class CRecord;

// What the paced draws drew last: the snapshot's counters, the time of the
// store drawn, and the store last looked at.
struct PacedDrawn {
  ULONG ulSeq = 0;
  ULONGLONG ullStoredUs = 0;
  ULONG ulSeqSeen = 0;
  ULONG ulLevelSeq = 0;
  ULONG ulReadoutSeq = 0;
};

struct PanelPlace {
  // Screen positions of the panel's fixed fields.
  ULONG ulMasterVolRow = 0;
  ULONG ulMasterVolCol = 0;
  ULONG ulVolumeRow = 0;
  ULONG ulVolumeCol = 0;
  ULONG ulMarkCell = 0;  // progress cell last drawn

  // Panel origin and meter row.
  USHORT usPanelRow = 0;
  USHORT usPanelCol = 0;
  USHORT usPanelWidth = 78;
  USHORT usMeterRow = 0;  // first level-meter row (meter only)
  ULONG ulMeterBars = 0;  // bars drawn: the first channels' that fit the screen

  // Text areas of the panel.
  TextArea taFile = {};        // file line
  TextArea taBytes = {};       // position in bytes; "open dev"
  TextArea taElapsed = {};     // elapsed time
  TextArea taRemaining = {};   // remaining time
  TextArea taMessage = {};     // message line
  TextArea taDriveSpace = {};  // drive-space line
  TextArea taWait1 = {};       // first waiting line
  TextArea taWait2 = {};       // second waiting line
  TextArea taSpeed = {};       // speed line (playing)

  // The panel thread's last draw; the run's end counts as one (under the
  // console's draw lock).
  PacedDrawn drawn;
  // The panel thread waits for the audio thread's next store (which then
  // posts hevPanel); taken by the audio thread.
  std::atomic<ULONG> fIdle{0};
};

// The place of the recorder's panel; a recorder that no console view was
// attached to gets one of its own on first use.
PanelPlace& PanelOf(const CRecord& rec);
