// The panel on the recorder, drawn into the screen model: where GetCurPos
// puts it and the cursor, its text areas, the clock thread, and the
// position fields and progress marker that Status writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ConsoleView.h"
#include "PanelFrame.h"
#include "Record.h"
#include "ScreenModel.h"
#include "Thread.h"

namespace {

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseScreenModel());
    ClearScreen();
  }
  void TearDown() override { delete rec; }

  // A recorder (fRecord) or player with the meter on or off; the panel is
  // drawn with the cursor at (row, column), then the clock thread stopped
  // unless asked to keep it.
  void Make(bool fRecord, ULONG fLevel, ULONG ulChannels, USHORT usRow, USHORT usCol = 0,
            bool fKeepClock = false) {
    rec = new CRecord(CRunOptions(), "panel.wav", fRecord ? YM_OPEN_CREATE : YM_OPEN_PLAY, fLevel,
                      0, 200, ulChannels, fRecord ? 1 : 0);
    rec->SetView(&ConsoleView());
    rec->ulChannels = ulChannels;
    rec->ulFrameBytes = 2 * ulChannels;
    rec->ulSamplesPerSec = 44100;
    ASSERT_EQ(VioSetCurPos(usRow, usCol, 0), NO_ERROR);
    GetCurPos(*rec);
    if (!fKeepClock) StopClock();
  }
  // A player of 16-bit PCM stereo with its meter and the clock thread running.
  void MakeStereoMeterWithClock() {
    Make(false, 1, 2, 0, 0, true);
    rec->ulBitsPerSample = 16;
    rec->ulFullScale = 32767;
    rec->ulPeakHold = 5;
    rec->wav.header.usFormatTag = 1;
    rec->fFormatSet = 1;
  }
  void StopClock() {
    if (rec->tidClock) YmKillThread(rec->tidClock, 1000);
    EXPECT_EQ(rec->tidClock, 0u);
  }
  // The frame lines on the screen; the clock and the master volume that the
  // clock thread may have written before it was stopped are left out.
  void ExpectFrame(const std::vector<std::string>& lines) {
    for (ULONG i = 0; i < lines.size(); ++i) {
      std::string strScreen = Row(i);
      if (i == 1 && strScreen.size() == 80) {
        strScreen.replace(1, 8, lines[1].substr(1, 8));
        strScreen.replace(17, 3, lines[1].substr(17, 3));
      }
      EXPECT_EQ(strScreen, lines[i]) << "T+" << i;
    }
  }
  std::string Row(ULONG ulOffset, ULONG ulCol = 0, ULONG cch = 80) {
    return ScreenChars(PanelOf(*rec).usPanelRow + ulOffset, PanelOf(*rec).usPanelCol + ulCol, cch);
  }
  USHORT CursorRow() {
    USHORT usRow = 0, usCol = 0;
    VioGetCurPos(&usRow, &usCol, 0);
    return usRow;
  }

  CRecord* rec = nullptr;
};

TEST_F(Panel, RecordingFrameAtTheCursor) {
  Make(true, 0, 2, 3);
  EXPECT_EQ(PanelOf(*rec).usPanelRow, 3);
  EXPECT_EQ(PanelOf(*rec).usPanelCol, 0);
  ExpectFrame(PanelFrameLines(FALSE, FALSE, 2));
  // The cursor waits one row below the panel's 10 lines.
  EXPECT_EQ(CursorRow(), 3 + 11);
  EXPECT_EQ(ScreenChars(13, 0, 80), std::string(80, ' '));
}

TEST_F(Panel, PlayingStereoMeterTakes15Rows) {
  Make(false, 1, 2, 2);
  auto lines = PanelFrameLines(TRUE, TRUE, 2);
  ASSERT_EQ(lines.size(), 14u);
  ExpectFrame(lines);
  EXPECT_EQ(CursorRow(), 2 + 15);
  EXPECT_EQ(PanelOf(*rec).usMeterRow, 2 + 8);
}

TEST_F(Panel, OnTheLastRowTheScreenScrolls) {
  const char szMark[] = "line above";
  VioWrtCharStr(const_cast<PCH>(szMark), sizeof szMark - 1, 23, 0, 0);
  Make(true, 1, 2, 24);
  // 14 rows: the panel's 13 lines end on row 23, the cursor right below.
  EXPECT_EQ(PanelOf(*rec).usPanelRow, 24 - 13);
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(ScreenChars(24 - 14, 0, 10), "line above");
  ExpectFrame(PanelFrameLines(FALSE, TRUE, 2));
}

TEST_F(Panel, PanelThatJustFitsKeepsTheCursorOnTheScreen) {
  // 11 rows from row 14 end at row 24: no scroll, the cursor on the last row.
  Make(true, 0, 2, 14);
  EXPECT_EQ(PanelOf(*rec).usPanelRow, 14);
  EXPECT_EQ(CursorRow(), 24);
}

TEST_F(Panel, CursorTooFarRightMovesThePanelLeft) {
  Make(true, 0, 2, 1, 30);
  EXPECT_EQ(PanelOf(*rec).usPanelCol, 0);
  EXPECT_EQ(Row(0), PanelFrameLines(FALSE, FALSE, 2)[0]);
}

TEST_F(Panel, SixChannelsGetSixMeterRows) {
  Make(false, 1, 6, 0);
  EXPECT_EQ(CursorRow(), 2 + 16 + 1);
  EXPECT_EQ(Row(15), PanelFrameLines(TRUE, TRUE, 6)[15]);
}

TEST_F(Panel, TextAreasAtTheirPlaces) {
  Make(false, 0, 2, 4, 0);
  struct {
    const TextArea& ta;
    ULONG ulRow, ulCol, ulWidth;
  } areas[] = {{PanelOf(*rec).taFile, 3, 1, 78},       {PanelOf(*rec).taBytes, 5, 1, 22},
               {PanelOf(*rec).taElapsed, 5, 23, 22},   {PanelOf(*rec).taRemaining, 5, 45, 34},
               {PanelOf(*rec).taMessage, 6, 1, 78},    {PanelOf(*rec).taDriveSpace, 6, 1, 48},
               {PanelOf(*rec).taWait1, 6, 49, 26},     {PanelOf(*rec).taWait2, 6, 76, 2},
               {PanelOf(*rec).taSpeed, 1, 57, 21}};
  for (const auto& a : areas) {
    EXPECT_EQ(a.ta.ulRow, 4 + a.ulRow);
    EXPECT_EQ(a.ta.ulCol, a.ulCol);
    EXPECT_EQ(a.ta.ulLines, 1u);
    EXPECT_EQ(a.ta.ulWidth, a.ulWidth);
  }
  EXPECT_EQ(PanelOf(*rec).ulMasterVolRow, 5u);
  EXPECT_EQ(PanelOf(*rec).ulMasterVolCol, 17u);
  EXPECT_EQ(PanelOf(*rec).ulVolumeRow, 5u);
  EXPECT_EQ(PanelOf(*rec).ulVolumeCol, 29u);
  // Without the meter the end-of-recording note lands on the message line.
  EXPECT_EQ(PanelOf(*rec).usMeterRow, 4 + 6);
}

TEST_F(Panel, ClockThreadShowsTheTimeAndMasterVolume) {
  Make(true, 0, 2, 0, 0, true);
  std::string strClock;
  for (int i = 0; i < 40 && strClock.find(':') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    strClock = Row(1, 1, 8);
  }
  ASSERT_EQ(strClock.size(), 8u);
  EXPECT_TRUE(isdigit(strClock[0]) && isdigit(strClock[1]) && strClock[2] == ':' &&
              isdigit(strClock[3]) && isdigit(strClock[4]) && strClock[5] == ':' &&
              isdigit(strClock[6]) && isdigit(strClock[7]))
      << strClock;
  EXPECT_EQ(Row(1, 10, 11), "M.vol. 100%");
  // Every tick lets the stored peaks fall by 1100.
  rec->aulLevel[0] = 3000;
  rec->aulLevel[1] = 1000;
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_LT(rec->aulLevel[0], 3000u);
  EXPECT_EQ(rec->aulLevel[1], 0u);
  StopClock();
}

TEST_F(Panel, ClockThreadLetsTheBarsFall) {
  Make(true, 1, 2, 0, 0, true);
  rec->ulFullScale = 32767;
  rec->fFormatSet = 1;  // the format is known, as after OpenFile
  rec->aulLevel[0] = 32767;
  for (int i = 0; i < 40 && rec->aulLevel[0] == 32767; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Redrawn from the falling peak: fewer than 78 cells, not red any more.
  const std::string strBar = Row(8, 1, 78);
  EXPECT_EQ(strBar.substr(0, 50), std::string(50, '\xDB'));
  EXPECT_EQ(strBar.back(), ' ');
  rec->fEnded = 1;  // the run's end: no more redraws
  Pegel(*rec, 0, 32767, PanelOf(*rec).usMeterRow, 1);
  rec->aulLevel[0] = 32767;
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(Row(8, 1, 78), std::string(78, ' '));
  StopClock();
}

// While buffers come more often than the clock ticks, the bars show each
// buffer's peaks: the clock thread lets them fall (and redraws them) only
// after a tick without a buffer. Checked just before every next buffer,
// where a fall drawn in between would show; a check that the machine
// delayed past a tick proves nothing and is not counted.
TEST_F(Panel, ClockThreadLeavesTheBarsToTheBuffers) {
  MakeStereoMeterWithClock();
  const SHORT asFrame[2] = {20000, 20000};
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  int cChecked = 0, cFallen = 0;
  while (std::chrono::steady_clock::now() < tpEnd) {
    rec->MeasureLevel(const_cast<SHORT*>(asFrame), sizeof asFrame);
    const auto tpBuffer = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const ULONG ulLevel = rec->aulLevel[0];
    if (std::chrono::steady_clock::now() - tpBuffer > std::chrono::milliseconds(90)) continue;
    ++cChecked;
    if (ulLevel != 20000u) ++cFallen;
  }
  EXPECT_GT(cChecked, 10);
  EXPECT_EQ(cFallen, 0) << "of " << cChecked;
  // Without buffers the bars fall again.
  for (int i = 0; i < 40 && rec->aulLevel[0] == 20000u; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_LT(rec->aulLevel[0], 20000u);
  StopClock();
}

// While buffers renew the bars, the clock thread keeps the clock's
// third-of-a-second grid: the time of day is drawn as its second changes.
// Checked 60 to 99 ms after each of six seconds begin; a look delayed by a
// busy machine may find the second before, two of six are let pass (a tick
// of 200 ms, whose place in the second stays put, shows the second before in
// all six looks seven times in ten).
TEST_F(Panel, ClockThreadDrawsTheSecondAsItChangesWhileBuffersCome) {
  MakeStereoMeterWithClock();
  const SHORT asFrame[2] = {20000, 20000};
  auto clockText = [] {
    DATETIME dt = {};
    DosGetDateTime(&dt);
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02u:%02u:%02u", dt.hours, dt.minutes, dt.seconds);
    return std::pair<std::string, int>(sz, dt.hundredths);
  };
  int cLooks = 0, cStale = 0;
  std::string strLastLook;
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (cLooks < 6 && std::chrono::steady_clock::now() < tpEnd) {
    rec->MeasureLevel(const_cast<SHORT*>(asFrame), sizeof asFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto now = clockText();
    if (now.second < 6 || now.second > 9 || now.first == strLastLook) continue;
    strLastLook = now.first;
    ++cLooks;
    if (Row(1, 1, 8) != now.first) ++cStale;
  }
  EXPECT_EQ(cLooks, 6);
  EXPECT_LE(cStale, 2) << "of " << cLooks;
  StopClock();
}

// Position fields: bytes, elapsed and remaining time.
struct FieldCase {
  const char* pszName;
  ULONGLONG ullBytes;
  ULONG ulFrameBytes, ulRate;
  ULONGLONG ullEnd;  // window end, all ones: none
  const char* pszBytes;
  const char* pszElapsed;
  const char* pszRemaining;  // null: the field is left alone
};

class StatusFields : public Panel, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(StatusFields, Written) {
  const FieldCase& c = GetParam();
  Make(true, 0, 2, 0);
  rec->ulFrameBytes = c.ulFrameBytes;
  rec->ulSamplesPerSec = c.ulRate;
  rec->ullBytes = _qword::FromUll(c.ullBytes);
  rec->wav.qwEndPos = _qword::FromUll(c.ullEnd);
  YmVioWrtCharStrAt(PanelOf(*rec).taRemaining, "untouched");
  rec->Status();
  EXPECT_EQ(Row(5, 1, 22), std::string(c.pszBytes) + std::string(22 - strlen(c.pszBytes), ' '));
  std::string strElapsed(c.pszElapsed);
  strElapsed.resize(22, ' ');  // cut at the area's end, or padded
  EXPECT_EQ(Row(5, 23, 22), strElapsed);
  std::string strRemaining(c.pszRemaining ? c.pszRemaining : "untouched");
  strRemaining.resize(34, ' ');
  EXPECT_EQ(Row(5, 45, 34), strRemaining);
  EXPECT_EQ(Row(5, 0, 1), "\xB3");
  EXPECT_EQ(Row(5, 79, 1), "\xB3");
}

INSTANTIATE_TEST_SUITE_P(
    Panel, StatusFields,
    ::testing::Values(
        FieldCase{"Zero", 0, 4, 44100, ~0ull, "        0    ", "00:00:00 - 0.000", nullptr},
        FieldCase{"Grouped", 1234567ull * 4, 4, 44100, ~0ull, "4,938,268    ",
                  "00:00:27 - 27.995", nullptr},
        FieldCase{"Example", 83456ull * 2, 2, 1000, ~0ull, "  166,912    ",
                  "00:01:23 - 83.456", nullptr},
        // 23 characters: the last is cut by the 22-wide area.
        FieldCase{"HundredHours", 100ull * 3600 * 1000, 1, 1000, ~0ull, "360,000,000    ",
                  "100:00:00 - 360,000.000", nullptr},
        FieldCase{"Remaining", 44100ull * 4 * 10, 4, 44100, 44100ull * 4 * 75, "1,764,000    ",
                  "00:00:10 - 10.000", "remaining 00:01:05 - 65.000"},
        FieldCase{"PastTheEnd", 5000, 1, 1000, 4000, "    5,000    ", "00:00:05 - 5.000",
                  "remaining 00:00:00 - 0.000"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.pszName); });

TEST_F(Panel, RecordingDrawsNoMarker) {
  Make(true, 0, 2, 0);
  rec->ullBytes = 1000u;
  rec->wav.qwStartPos = 0u;
  rec->wav.qwEndPos = 2000u;
  rec->Status();
  EXPECT_EQ(Row(4), PanelFrameLines(FALSE, FALSE, 2)[4]);
}

TEST_F(Panel, MarkerFollowsThePosition) {
  Make(false, 0, 1, 0);  // mono 16-bit: frames of 2 bytes
  rec->wav.qwStartPos = 100u;
  rec->wav.qwEndPos = 100u + 78u * 2000u;
  auto MarkAt = [&](ULONG ulCell) {
    std::string s = PanelFrameLines(TRUE, FALSE, 1)[4];
    s[1 + ulCell] = '\xFE';
    return s;
  };
  rec->ullBytes = 100u;
  rec->Status();
  EXPECT_EQ(Row(4), MarkAt(0));
  EXPECT_EQ(ScreenAttrs(PanelOf(*rec).usPanelRow + 4, 1, 1), "\x0E");
  rec->ullBytes = 100u + 39u * 2000u;
  rec->Status();
  EXPECT_EQ(Row(4), MarkAt(39));
  EXPECT_EQ(ScreenAttrs(PanelOf(*rec).usPanelRow + 4, 1, 40), std::string(39, '\x07') + "\x0E");
  EXPECT_EQ(PanelOf(*rec).ulMarkCell, 39u);
  // The end of the window: cell 78 is kept on the last cell, 77.
  rec->ullBytes = 100u + 78u * 2000u;
  rec->Status();
  EXPECT_EQ(Row(4), MarkAt(77));
  EXPECT_EQ(PanelOf(*rec).ulMarkCell, 77u);
  // Back to the start.
  rec->ullBytes = 100u;
  rec->Status();
  EXPECT_EQ(Row(4), MarkAt(0));
}

TEST_F(Panel, ZeroLengthWindowKeepsTheMarkerOnTheFirstCell) {
  Make(false, 0, 2, 0);
  rec->wav.qwStartPos = 400u;
  rec->wav.qwEndPos = 400u;
  rec->ullBytes = 400u;
  rec->Status();
  std::string s = PanelFrameLines(TRUE, FALSE, 2)[4];
  s[1] = '\xFE';
  EXPECT_EQ(Row(4), s);
  EXPECT_EQ(PanelOf(*rec).ulMarkCell, 0u);
}

// The paced status: the audio thread's store wakes the panel thread, which
// draws the snapshot (a recording also the ring's line) on its own thread;
// a draw with no store since the last one draws nothing.
TEST_F(Panel, PacedStatusIsDrawnByThePanelThreadFromTheSnapshot) {
  Make(true, 0, 2, 0);
  ASSERT_NE(rec->tidPanel, 0u);
  rec->ulFrameBytes = 4;
  rec->ulSamplesPerSec = 44100;
  rec->wav.qwEndPos = qwAllOnes;
  rec->ullBytes = 4000u;
  rec->StorePosition();
  rec->StatusPaced(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Row(5, 1, 13) != "    4,000    " && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(Row(5, 1, 13), "    4,000    ");
  EXPECT_EQ(Row(1, 47, 4), "buf.");
  YmKillThread(rec->tidPanel, 1000);

  // The same store again: nothing new to draw.
  PacedDrawn drawn;
  DrawPacedStatus(*rec, drawn);
  YmVioWrtCharStrAt(PanelOf(*rec).taBytes, "untouched");
  DrawPacedStatus(*rec, drawn);
  EXPECT_EQ(Row(5, 1, 9), "untouched");
  // A store within 50 ms of the one drawn waits for the next look, unless
  // a newer store comes by then (checked where the machine kept the stores
  // within 50 ms of each other).
  PacedDrawn paced;
  rec->ullBytes = 6000u;
  rec->StorePosition();
  rec->StatusPaced(false);
  EXPECT_TRUE(DrawPacedStatus(*rec, paced));
  EXPECT_EQ(Row(5, 1, 13), "    6,000    ");
  YmVioWrtCharStrAt(PanelOf(*rec).taBytes, "untouched");
  const auto Soon = [&] { return rec->TakeSnapshot().ullStoredUs - paced.ullStoredUs < 50000; };
  rec->ullBytes = 8000u;
  rec->StorePosition();
  rec->StatusPaced(false);
  EXPECT_TRUE(DrawPacedStatus(*rec, paced));
  if (Soon()) {
    EXPECT_EQ(Row(5, 1, 9), "untouched");
  }
  rec->ullBytes = 12000u;
  rec->StorePosition();
  rec->StatusPaced(false);
  EXPECT_TRUE(DrawPacedStatus(*rec, paced));
  if (Soon()) {
    EXPECT_EQ(Row(5, 1, 9), "untouched");
  }
  EXPECT_TRUE(DrawPacedStatus(*rec, paced));  // no newer store: drawn now
  EXPECT_EQ(Row(5, 1, 13), "   12,000    ");
}

// Where no terminal shows the screen, no clock or panel thread is started
// and the paced status draws nothing; the run's end draws the last status.
TEST_F(Panel, UnseenScreenGetsOnlyTheFinalStatusAndNoThreads) {
  rec = new CRecord(CRunOptions(), "panel.wav", YM_OPEN_CREATE, 0, 0, 200, 2, 1);
  rec->SetView(&ConsoleView());
  rec->fScreenSeen = 0;
  rec->ulChannels = 2;
  rec->ulFrameBytes = 4;
  rec->ulSamplesPerSec = 44100;
  ASSERT_EQ(VioSetCurPos(0, 0, 0), NO_ERROR);
  GetCurPos(*rec);
  EXPECT_EQ(rec->tidClock, 0u);
  EXPECT_EQ(rec->tidPanel, 0u);
  rec->wav.qwEndPos = qwAllOnes;
  rec->ullBytes = 4000u;
  const std::string strBefore = Row(5, 1, 13);
  rec->StorePosition();
  rec->StatusPaced(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(Row(5, 1, 13), strBefore);
  EXPECT_NE(Row(1, 47, 4), "buf.");
  rec->StatusFinal();
  EXPECT_EQ(Row(5, 1, 13), "    4,000    ");
  EXPECT_EQ(Row(1, 47, 4), "buf.");
}

// The parts that the run changes off the audio thread: each store of the
// engine has the console format it from the snapshot at its place.
TEST_F(Panel, ChangedPartsAreFormattedFromTheSnapshot) {
  struct PartCase {
    const char* pszName;
    bool fRecord;
    std::function<void(CRecord&)> store;
    ULONG ulRow, ulCol;
    std::string strShown;
  };
  const std::vector<PartCase> cases = {
      {"speed block backward", false,
       [](CRecord& r) { r.dSpeed = 0.25; r.fReal = 0; r.fBackward = 1; r.ShowSpeed(); }, 1, 57,
       "x0.250 block backward"},
      {"speed real", false, [](CRecord& r) { r.dSpeed = 12.5; r.fReal = 1; r.ShowSpeed(); }, 1, 57,
       "x12.500 real         "},
      {"divisors", false,
       [](CRecord& r) {
         const ULONG aul[4] = {2, 5, 21, 334};
         for (ULONG k = 0; k < 4; k++) r.aulDiv[k] = aul[k];
         r.ShowMessage(PanelMessage::Divisors);
       },
       6, 1, "ulDiv0-3 2 5 21 334     "},
      {"no high mode", false,
       [](CRecord& r) { r.ShowMessage(PanelMessage::HighUnavailable, "no library"); }, 6, 1,
       "high quality not available: no library "},
      {"no high mode, no reason", false,
       [](CRecord& r) { r.ShowMessage(PanelMessage::HighUnavailable); }, 6, 1,
       "high quality not available "},
      {"error text unformatted", true,
       [](CRecord& r) { r.ShowMessage(PanelMessage::Text, "100% gone"); }, 6, 1, "100% gone "},
      {"no master volume", true, [](CRecord& r) { r.ShowMessage(PanelMessage::NoMasterVolume); }, 6,
       1, "no master volume control "},
      {"paused", true, [](CRecord& r) { r.ShowVolumeRow(PanelPart::Pause, 1); }, 1, 38, "paused"},
      {"resumed", true, [](CRecord& r) { r.ShowVolumeRow(PanelPart::Pause, 0); }, 1, 38, "      "},
      {"volume", true, [](CRecord& r) { r.ShowVolumeRow(PanelPart::Volume, 7); }, 1, 29, "  7"},
      {"master volume", true, [](CRecord& r) { r.ShowVolumeRow(PanelPart::MasterVolume, 100); }, 1,
       17, "100"},
      {"no master volume value", true,
       [](CRecord& r) { r.ShowVolumeRow(PanelPart::MasterVolume, YM_DART_NO_MASTER); }, 1, 17,
       "   "},
      {"wait until", true, [](CRecord& r) { r.ShowWaitUntil("wait for time", 1, 2, 3.5); }, 6, 49,
       "wait for time 01:02:3.500 "},  // "%02.3f": the seconds as they always were
      {"wait left", true, [](CRecord& r) { r.ShowWaitLeft(2.25); }, 6, 49, "still 2.250 sec "},
      {"wait cleared", true,
       [](CRecord& r) {
         r.ShowWaitLeft(2.25);
         r.ClearWait();
       },
       6, 49, std::string(29, ' ')},
      {"drive space", true, [](CRecord& r) { r.ShowDriveSpace(_qword(1234567u), 3725); }, 6, 1,
       "Drive Space 1,234,567 byte (01:02:05) "},
      {"recording file", true, [](CRecord& r) { r.ShowFileLine(PanelFile::Recording, "t.wav"); },
       3, 1, "recording file t.wav "},
      {"recording stdout", true, [](CRecord& r) { r.ShowFileLine(PanelFile::RecordingStdoutWav); },
       3, 1, "recording to stdout (WAV) "},
      {"waiting for a reader", true,
       [](CRecord& r) { r.ShowFileLine(PanelFile::WaitingForReader, "fifo"); }, 3, 1,
       "waiting for a reader of fifo "},
      {"playing one file", false,
       [](CRecord& r) { r.ShowFileLine(PanelFile::Playing, "a.wav", 1, 1); }, 3, 1,
       "playing file a.wav "},
      {"playing a list", false,
       [](CRecord& r) { r.ShowFileLine(PanelFile::Playing, "b.wav", 2, 3); }, 3, 1,
       "playing file 2 of 3: b.wav "},
      {"draining", true, [](CRecord& r) { r.ShowDraining(1); }, 6, 1, "clearing buffer"},
      {"open device", true, [](CRecord& r) { r.Show(PanelPart::OpenDevice); }, 5, 1, "open dev "},
  };
  for (const PartCase& c : cases) {
    Make(c.fRecord, 0, 2, 0);
    c.store(*rec);
    EXPECT_EQ(Row(c.ulRow, c.ulCol, static_cast<ULONG>(c.strShown.size())), c.strShown) << c.pszName;
    delete rec;
    rec = nullptr;
  }
}

// The resampler's read-out beside the volumes ("/osz"); a buffer of a
// format that does not play shows none.
TEST_F(Panel, ResamplerReadoutBesideTheVolumes) {
  struct {
    LONG lOutLeft, lSourceLeft;
    bool fConverted;
    const char* pszShown;
  } cases[] = {
      {0, 2, true, "  0/  2 "},
      {12, 345, true, " 12/ 345 "},
      {0, 2, false, "        "},
  };
  for (const auto& c : cases) {
    Make(false, 0, 2, 10);
    ResampleReadout ro;
    ro.lOutLeft = c.lOutLeft;
    ro.lSourceLeft = c.lSourceLeft;
    ro.fConverted = c.fConverted;
    YmVioWrtCharStr(PanelOf(*rec).usPanelRow + 1, 36, "        ");
    DrawResampler(*rec, ro);
    EXPECT_EQ(ScreenChars(PanelOf(*rec).usPanelRow + 1u, 36, std::strlen(c.pszShown)), c.pszShown)
        << c.lOutLeft << "/" << c.lSourceLeft;
    delete rec;
    rec = nullptr;
  }
}

}  // namespace
