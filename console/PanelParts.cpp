// The console view's Changed: the parts of the panel that the run changes
// off the audio thread, formatted from the snapshot and drawn at once; and
// the Rexx procedure's lines on the message row.
#include <cstdio>

#include "ConsoleView.h"
#include "FormatQword.h"
#include "Mathe.h"
#include "PanelLayout.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

// The message row of the last panel drawn: the procedure's lines go there,
// also after the recorder has gone.
TextArea g_taProcedure = {};
// A TextArea has several members, so the lock keeps a reader from seeing the row of one panel with
// the column of another.
std::mutex g_mtxProcedure;

// 2 gives "high", 0 gives "block", and any other value gives "real".
const char* SpeedModeName(ULONG ulMode) { return ulMode == 2 ? "high" : ulMode ? "real" : "block"; }

// The message area spans columns 1 to 78 of its row and so overlaps the drive-space and waiting
// areas: what is drawn last stands there.
void DrawMessage(const CRecord& rec, const RecordSnapshot& snap) {
  YM_GUARD("DrawMessage");
  switch (snap.message) {
    case PanelMessage::Text:
      YmVioWrtCharStrAt(PanelOf(rec).taMessage, snap.strMessage.c_str());
      break;
    case PanelMessage::NoMasterVolume:
      YmVioWrtCharStrAt(PanelOf(rec).taMessage, "no master volume control");
      break;
    case PanelMessage::HighUnavailable:
      // The colon appears only when the snapshot carries a reason, so that the line does not end
      // in a bare ": ".
      YmVioWrtCharStrAt(PanelOf(rec).taMessage, "high quality not available%s%s",
                        snap.strMessage.empty() ? "" : ": ", snap.strMessage.c_str());
      break;
    case PanelMessage::Divisors:
      YmVioWrtCharStrAt(PanelOf(rec).taMessage, "ulDiv0-3 %lu %lu %lu %lu", snap.aulDiv[0], snap.aulDiv[1],
                        snap.aulDiv[2], snap.aulDiv[3]);
      break;
  }
}

void DrawWaitLine(const CRecord& rec, const RecordSnapshot& snap) {
  YM_GUARD("DrawWaitLine");
  switch (snap.waitLine) {
    case PanelWait::None:
      // The two areas are apart on the row, columns 49 to 74 and 76 to 77, so each gets its own
      // empty text.
      YmVioWrtCharStrAt(PanelOf(rec).taWait1, "");
      YmVioWrtCharStrAt(PanelOf(rec).taWait2, "");
      break;
    case PanelWait::Until:
      YmVioWrtCharStrAt(PanelOf(rec).taWait1, "%s %02lu:%02lu:%02.3f ", snap.strWaitLabel.c_str(),
                        snap.ulWaitHours, snap.ulWaitMinutes, snap.dWaitSeconds);
      break;
    case PanelWait::Still:
      YmVioWrtCharStrAt(PanelOf(rec).taWait1, "still %.3f sec", snap.dWaitLeft);
      break;
  }
}

void DrawFileLine(const CRecord& rec, const RecordSnapshot& snap) {
  YM_GUARD("DrawFileLine");
  // Points into the snapshot, which Changed keeps alive until the drawing is done.
  PCSZ pszName = snap.strFileName.c_str();
  switch (snap.fileLine) {
    case PanelFile::Open:
      YmVioWrtNameAt(PanelOf(rec).taFile, "open file ", pszName);
      VioShowBuf(0, 0, 0);  // replaced right after: sent now, so that it shows
      break;
    case PanelFile::SetRexx:
      YmVioWrtNameAt(PanelOf(rec).taFile, "set Rexx to ", pszName);
      VioShowBuf(0, 0, 0);
      break;
    case PanelFile::Recording:
      YmVioWrtNameAt(PanelOf(rec).taFile, "recording file ", pszName);
      break;
    case PanelFile::RecordingStdoutWav:
      YmVioWrtCharStrAt(PanelOf(rec).taFile, "recording to stdout (WAV)");
      break;
    case PanelFile::RecordingStdout:
      YmVioWrtCharStrAt(PanelOf(rec).taFile, "recording to stdout");
      break;
    case PanelFile::WaitingForReader:
      YmVioWrtNameAt(PanelOf(rec).taFile, "waiting for a reader of ", pszName);
      break;
    case PanelFile::Playing:
      if (snap.cFiles <= 1) {
        YmVioWrtNameAt(PanelOf(rec).taFile, "playing file ", pszName);
      } else {
        // Large enough for any two numbers: the fixed text takes 19 characters, and even two
        // 20-digit values make 59 and the terminating null.
        CHAR szLabel[64];
        std::snprintf(szLabel, sizeof szLabel, "playing file %lu of %lu: ",
                      static_cast<unsigned long>(snap.ulFile), static_cast<unsigned long>(snap.cFiles));
        YmVioWrtNameAt(PanelOf(rec).taFile, szLabel, pszName);
      }
      break;
  }
}

void DrawDriveSpace(const CRecord& rec, const RecordSnapshot& snap) {
  YM_GUARD("DrawDriveSpace");
  ULONG ulHours = 0, ulMinutes = 0, ulSeconds = 0;
  YmSplitSeconds(snap.ulSecondsLeft, &ulHours, &ulMinutes, &ulSeconds);
  CHAR szFree[YM_QWORD_TEXT_MAX + 1];
  // With two-digit hours the fixed text and the time take 29 of the area's 48 columns, which
  // leaves 19 for the byte count.
  YmVioWrtCharStrAt(PanelOf(rec).taDriveSpace, "Drive Space %s byte (%02lu:%02lu:%02lu) ",
                    FormatQword(szFree, 0, snap.qwFree), ulHours, ulMinutes, ulSeconds);
}

}  // namespace

// Draws one part from a fresh snapshot. The draw lock is held until the return and a std::mutex is
// not recursive, so nothing called from the switch may take g_mtxDraw again.
void CConsoleView::Changed(CRecord& rec, PanelPart part) {
  YM_GUARD("CConsoleView::Changed");
  std::lock_guard<std::mutex> lock(g_mtxDraw);
  // Taken under the lock on purpose: with the snapshot taken before it, a thread that had to wait
  // could draw older values over the newer ones of another thread.
  const RecordSnapshot snap = rec.TakeSnapshot();
  const ULONG ulVolumeRow = PanelOf(rec).usPanelRow + panel::ROW_VOLUMES;
  switch (part) {
    case PanelPart::RingFill:
      DrawRingFill(rec, snap);
      break;
    case PanelPart::Volume:
      // The fixed width of three overwrites the frame's question marks and the digits of a longer
      // value: 7 after 100 is written with two blanks before it.
      YmVioWrtCharStr(PanelOf(rec).ulVolumeRow, PanelOf(rec).ulVolumeCol, "% 3lu", snap.ulVolume);
      break;
    case PanelPart::MasterVolume:
      if (snap.ulMasterVolume == YM_DART_NO_MASTER)  // the field shows no value
        YmVioWrtCharStr(PanelOf(rec).ulMasterVolRow, PanelOf(rec).ulMasterVolCol, "   ");
      else
        YmVioWrtCharStr(PanelOf(rec).ulMasterVolRow, PanelOf(rec).ulMasterVolCol, "% 3lu", snap.ulMasterVolume);
      break;
    case PanelPart::Pause:
      // Both texts are six characters long, so the blanks cover the whole word.
      YmVioWrtCharStr(ulVolumeRow, PanelOf(rec).usPanelCol + panel::COL_PAUSE,
                      snap.fPaused ? "paused" : "      ");
      break;
    case PanelPart::Speed:
      // At normal speed in block mode, "x1.000 block backward" fills the area's 21 columns
      // exactly, so there is no room for a longer mode name. The eight blanks stand in for
      // "backward".
      YmVioWrtCharStrAt(PanelOf(rec).taSpeed, "x%.3f %s %s", snap.dSpeed, SpeedModeName(snap.ulSpeedMode),
                        snap.fBackward ? "backward" : "        ");
      break;
    case PanelPart::Message:
      DrawMessage(rec, snap);
      break;
    case PanelPart::WaitLine:
      DrawWaitLine(rec, snap);
      break;
    case PanelPart::DriveSpace:
      DrawDriveSpace(rec, snap);
      break;
    case PanelPart::FileLine:
      DrawFileLine(rec, snap);
      break;
    case PanelPart::Draining: {
      // On the meter's first row, or the message row without the meter.
      const ULONG ulRow = rec.fShowLevel ? PanelOf(rec).usMeterRow : PanelOf(rec).usPanelRow + panel::ROW_MESSAGE;
      YmVioWrtCharStr(ulRow, PanelOf(rec).usPanelCol + 1u, snap.fDraining ? "clearing buffer" : "               ");
      break;
    }
    case PanelPart::MeterCleared:
      // Level 0 gives a bar of blanks. Without the meter ulMeterBars is 0 and the loop does
      // nothing, which matters because usMeterRow is the message row then.
      for (ULONG c = 0; c < PanelOf(rec).ulMeterBars; ++c)
        Pegel(rec, 0, rec.ulFullScale, PanelOf(rec).usMeterRow + c, PanelOf(rec).usPanelCol + 1u);
      break;
    case PanelPart::OpenDevice:
      YmVioWrtCharStrAt(PanelOf(rec).taBytes, "open dev");
      break;
  }
}

// GetCurPos calls this for each panel it lays out, so with several recorders the procedure's lines
// go to the panel laid out last.
void NoteProcedureRow(const TextArea& ta) {
  YM_GUARD("NoteProcedureRow");
  std::lock_guard<std::mutex> lock(g_mtxProcedure);
  g_taProcedure = ta;
}

void CConsoleView::ProcedureLine(PCSZ pchLine, ULONG cchLine) {
  YM_GUARD("CConsoleView::ProcedureLine");
  TextArea ta;
  {
    // Only the copy is made under the lock; the drawing below does not hold up a panel that is
    // being laid out.
    std::lock_guard<std::mutex> lock(g_mtxProcedure);
    ta = g_taProcedure;
  }
  // The precision limits the text to cchLine characters, so it needs no terminating null, and
  // percent signs in the procedure's line are printed as they are.
  YmVioWrtCharStrAt(ta, "%.*s", static_cast<int>(cchLine), pchLine);
}
