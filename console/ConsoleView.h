// The console's view of a run: the panel's position fields, level bars and
// resampler read-out, the keyboard and mouse threads, and Esc before them.
#pragma once

#include "RecordView.h"

class CConsoleView : public CRecordView {
 public:
  void Status(CRecord& rec) override;                     // console/StatusLines.cpp
  void StatusPaced(CRecord& rec, bool fLast) override;    // console/StatusLines.cpp
  void Pegel(CRecord& rec, ULONG ulLevel, ULONG ulFull, ULONG ulRow,
             ULONG ulCol) override;                       // console/LevelMeter.cpp
  void ShowResampler(CRecord& rec, const ResampleReadout& readout) override;
  void StartKeyThread(CRecord& rec) override;             // console/KeyThread.cpp
  void StartMouseThread(CRecord& rec) override;           // console/MouseThread.cpp
  bool EscTyped(CRecord& rec) override;                   // console/EscTyped.cpp
};

// The console view that the program hands its recorder/player.
CRecordView& ConsoleView();
// Whether a terminal shows the screen: false when the platform has none, so
// that nothing drawn is ever seen.
bool ScreenShown();
