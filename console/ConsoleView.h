// The console's view of a run: the panel drawn from the recorder's
// snapshot (the position fields, the ring's line, level bars, resampler
// read-out) on the caller's thread or the panel thread, the keyboard and
// mouse threads, and Esc before them.
#pragma once

#include <mutex>

#include "PanelPlace.h"
#include "RecordView.h"
#include "VioWrt.h"

class CConsoleView : public CRecordView {
 public:
  void Status(CRecord& rec) override;                     // console/StatusLines.cpp
  void StatusPaced(CRecord& rec, bool fLast) override;    // console/StatusLines.cpp
  void StatusFinal(CRecord& rec) override;                // console/StatusLines.cpp
  void Changed(CRecord& rec, PanelPart part) override;    // console/PanelParts.cpp
  void ProcedureLine(PCSZ pchLine, ULONG cchLine) override;  // console/PanelParts.cpp
  void Attach(CRecord& rec) override;                     // console/Panel.cpp
  void StartKeyThread(CRecord& rec) override;             // console/KeyThread.cpp
  void StartMouseThread(CRecord& rec) override;           // console/MouseThread.cpp
  bool EscTyped(CRecord& rec) override;                   // console/EscTyped.cpp
};

// The console view that the program hands its recorder/player.
CRecordView& ConsoleView();
// Whether a terminal shows the screen: false when the platform has none, so
// that nothing drawn is ever seen.
bool ScreenShown();

// Draws the snapshot's paced parts when the audio thread stored a buffer
// since drawn, and sends the screen to the terminal; false: nothing new.
bool DrawPacedStatus(CRecord& rec, PacedDrawn& drawn);
// One drawer of the snapshot's parts at a time (the panel thread, the key
// and mouse threads, the run's own thread): the one that took the newest
// snapshot draws last. There is one recorder at a time.
extern std::mutex g_mtxDraw;
// The ring's line of the snapshot (recording).
void DrawRingFill(const CRecord& rec, const RecordSnapshot& snap);
// The resampler's read-out of one play buffer ("/osz") beside the volumes.
void DrawResampler(const CRecord& rec, const ResampleReadout& readout);
// The message row of the panel just drawn, for the Rexx procedure's lines.
void NoteProcedureRow(const TextArea& ta);
// Draws the panel where the cursor stands, lays out its place, starts the
// clock and panel threads (console/Panel.cpp).
void GetCurPos(CRecord& rec);
// The clock thread: time of day, master volume, falling level bars
// (console/ClockThread.cpp).
void ClockThread(CRecord* pRecord);
// One level bar of the panel's width at (row, column)
// (console/LevelMeter.cpp).
void Pegel(CRecord& rec, ULONG ulLevel, ULONG ulFull, ULONG ulRow, ULONG ulCol);
// The panel thread (console/PanelThread.cpp): it draws the audio thread's
// stores every 50 ms, and waits for the next one when none came.
void PanelThread(CRecord* pRecord);
