// The level meter on the recorder: MeasureLevel measures a buffer and
// stores the peaks, the panel's paced draw draws the bars from them; Pegel
// draws one bar in its colour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleView.h"
#include "Record.h"
#include "ScreenModel.h"

namespace {

const ULONG kRow = 10, kCol = 1;  // first meter row and first bar column

std::vector<UCHAR> Frames16(std::initializer_list<std::pair<int, int>> frames) {
  std::vector<UCHAR> v;
  for (auto [l, r] : frames)
    for (int s : {l, r}) {
      v.push_back(static_cast<UCHAR>(s & 0xFF));
      v.push_back(static_cast<UCHAR>((s >> 8) & 0xFF));
    }
  return v;
}

// Measures a buffer as the audio thread does, and draws what it stored as
// the panel thread does.
ULONG MeasureAndDraw(CRecord& rec, PVOID pv, ULONG cb) {
  const ULONG ulLargest = rec.MeasureLevel(pv, cb);
  rec.StatusPaced(false);
  PacedDrawn drawn;
  DrawPacedStatus(rec, drawn);
  return ulLargest;
}

std::string Bar(ULONG cFull, bool fHalf) {
  std::string s(cFull, '\xDB');
  if (fHalf) s += '\xDD';
  s.append(78 - s.size(), ' ');
  return s;
}

struct Settings {
  ULONG fYellow = 1, fRed = 1, ulYellow = 85, fNoCp = 0;
};

struct MeterCase {
  const char* pszName;
  Settings settings;
  std::vector<UCHAR> data;  // stereo 16-bit at 44100 Hz
  ULONG ulResult;
  ULONG aulLevel[2];
  std::string astrBar[2];
  UCHAR aucAttr[2];
};

class MeterTable : public ::testing::TestWithParam<MeterCase> {
 protected:
  // The bar settings reach the recorder through its options: the case's.
  virtual Settings BarSettings() const { return GetParam().settings; }
  void SetUp() override {
    ASSERT_TRUE(UseScreenModel());
    ClearScreen();
    const Settings settings = BarSettings();
    CRunOptions opt;
    opt.fYellowBar = settings.fYellow;
    opt.fRedBar = settings.fRed;
    opt.ulYellowLevel = settings.ulYellow;
    opt.fNoCodePage = settings.fNoCp;
    rec = new CRecord(opt, "meter.wav", YM_OPEN_CREATE, 1, 0, 200, 2, 1);
    rec->SetView(&ConsoleView());
    rec->ulBitsPerSample = 16;
    rec->ulSamplesPerSec = 44100;
    rec->ulFrameBytes = 4;
    rec->ulFullScale = 32767;
    rec->ulPeakHold = 5;
    rec->wav.header.usFormatTag = 1;
    PanelOf(*rec).usPanelRow = static_cast<USHORT>(kRow - 8);
    PanelOf(*rec).usPanelCol = 0;
    PanelOf(*rec).usMeterRow = kRow;
    PanelOf(*rec).ulMeterBars = 2;  // the panel had room for both bars
  }
  void TearDown() override { delete rec; }
  CRecord* rec = nullptr;
};

TEST_P(MeterTable, MeasuresAndDraws) {
  const MeterCase& c = GetParam();
  // A quiet frame first: the full-scale run counters start from 0.
  std::vector<UCHAR> data = Frames16({{0, 0}});
  data.insert(data.end(), c.data.begin(), c.data.end());
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), static_cast<ULONG>(data.size())), c.ulResult);
  for (ULONG ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(rec->aulLevel[ch], c.aulLevel[ch]) << "channel " << ch;
    EXPECT_EQ(ScreenChars(kRow + ch, kCol, 78), c.astrBar[ch]) << "channel " << ch;
    EXPECT_EQ(ScreenAttrs(kRow + ch, kCol, 78), std::string(78, static_cast<char>(c.aucAttr[ch])))
        << "channel " << ch;
  }
  // The frame around the bars is not touched.
  EXPECT_EQ(ScreenChars(kRow, 0, 1), " ");
  EXPECT_EQ(ScreenChars(kRow, 79, 1), " ");
}

const Settings kDefault;

INSTANTIATE_TEST_SUITE_P(
    Level, MeterTable,
    ::testing::Values(
        MeterCase{"Silence", kDefault, Frames16({{0, 0}, {0, 0}}), 0, {0, 0},
                  {Bar(0, false), Bar(0, false)}, {0x07, 0x07}},
        MeterCase{"Level21000", kDefault, Frames16({{21000, -21000}}), 21000, {21000, 21000},
                  {Bar(49, true), Bar(49, true)}, {0x07, 0x07}},
        MeterCase{"Level30000Yellow", kDefault, Frames16({{30000, 5}}), 30000, {30000, 5},
                  {Bar(71, false), Bar(0, false)}, {0x0E, 0x07}},
        MeterCase{"SingleMinimum", kDefault, Frames16({{-32768, 0}}), 32766, {32766, 0},
                  {Bar(77, true), Bar(0, false)}, {0x0E, 0x07}},
        MeterCase{"SixFullScaleRed", kDefault,
                  Frames16({{32767, 0}, {-32768, 0}, {32767, 0}, {-32768, 0}, {32767, 0},
                            {32767, 0}}),
                  32767, {32767, 0}, {Bar(78, false), Bar(0, false)}, {0x0C, 0x07}},
        MeterCase{"NoYellowNoRed", {0, 0, 85, 0},
                  Frames16({{30000, 32767}, {0, 32767}, {0, 32767}, {0, 32767}, {0, 32767},
                            {0, 32767}}),
                  32767, {30000, 32767}, {Bar(71, false), Bar(78, false)}, {0x07, 0x07}},
        // Yellow level 50: 16400 is 500 per mille (grey), 16417 is 501 (yellow).
        MeterCase{"YellowLevel50", {1, 1, 50, 0}, Frames16({{16400, 16417}}), 16417,
                  {16400, 16417}, {Bar(39, false), Bar(39, false)}, {0x07, 0x0E}},
        MeterCase{"NoCodePageNoHalfBlock", {1, 1, 85, 1}, Frames16({{21000, 0}}), 21000,
                  {21000, 0}, {Bar(49, false), Bar(0, false)}, {0x07, 0x07}}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.pszName); });

// The recorder of the table with the initial bar settings.
class MeterRecorder : public MeterTable {
 protected:
  Settings BarSettings() const override { return Settings(); }
};

TEST_F(MeterRecorder, WithoutShowLevelNothingIsDrawnOrStored) {
  rec->fShowLevel = 0;
  std::vector<UCHAR> data = Frames16({{20000, 1000}});
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), static_cast<ULONG>(data.size())), 20000u);
  EXPECT_EQ(rec->aulLevel[0], 0u);
  EXPECT_EQ(ScreenChars(kRow, kCol, 78), std::string(78, ' '));
  EXPECT_EQ(ScreenAttrs(kRow, kCol, 78), std::string(78, '\x07'));
}

TEST_F(MeterRecorder, MonoDrawsOneBar) {
  rec->ulChannels = 1;
  rec->ulFrameBytes = 2;
  std::vector<UCHAR> data = {0x10, 0x52};  // 21008
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), 2), 21008u);
  EXPECT_EQ(ScreenChars(kRow, kCol, 78), Bar(50, false));
  EXPECT_EQ(ScreenChars(kRow + 1, kCol, 78), std::string(78, ' '));
  EXPECT_EQ(rec->aulLevel[1], 0u);
}

TEST_F(MeterRecorder, EveryChannelHasItsBar) {
  // 1, 2, 6 and 8 channels: a bar on its own row for each, as loud as its channel.
  for (ULONG channels : {1u, 2u, 6u, 8u}) {
    SCOPED_TRACE(channels);
    rec->ulChannels = channels;
    rec->ulFrameBytes = 2 * channels;
    PanelOf(*rec).ulMeterBars = channels;
    std::vector<UCHAR> data;
    for (ULONG c = 0; c < channels; ++c) {
      const int s = 3000 * static_cast<int>(c + 1);
      data.push_back(static_cast<UCHAR>(s & 0xFF));
      data.push_back(static_cast<UCHAR>(s >> 8));
    }
    EXPECT_EQ(MeasureAndDraw(*rec, data.data(), rec->ulFrameBytes), 3000u * channels);
    for (ULONG c = 0; c < channels; ++c) {
      EXPECT_EQ(rec->aulLevel[c], 3000u * (c + 1)) << "channel " << c;
      const size_t cells = 3000u * (c + 1) * 78 / 32767;  // the full blocks of the bar
      EXPECT_EQ(ScreenChars(kRow + static_cast<int>(c), kCol, static_cast<int>(cells)), std::string(cells, '\xDB'))
          << "channel " << c;
    }
    EXPECT_EQ(ScreenChars(kRow + static_cast<int>(channels), kCol, 78), std::string(78, ' ')) << "the row after the bars";
  }
}

// A panel with room for the first three bars of eight channels: those
// are drawn, nothing below them; every channel's level is kept.
TEST_F(MeterRecorder, OnlyTheBarsThePanelHasRoomFor) {
  rec->ulChannels = 8;
  rec->ulFrameBytes = 16;
  PanelOf(*rec).ulMeterBars = 3;
  std::vector<UCHAR> data;
  for (int c = 0; c < 8; ++c) {
    const int s = 3000 * (c + 1);
    data.push_back(static_cast<UCHAR>(s & 0xFF));
    data.push_back(static_cast<UCHAR>(s >> 8));
  }
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), 16), 24000u);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(rec->aulLevel[c], 3000u * static_cast<ULONG>(c + 1)) << "channel " << c;
    const std::string strRow = ScreenChars(kRow + static_cast<ULONG>(c), kCol, 78);
    const size_t cells = c < 3 ? 3000u * static_cast<size_t>(c + 1) * 78 / 32767 : 0;
    EXPECT_EQ(strRow.substr(0, cells), std::string(cells, '\xDB')) << "channel " << c;
    EXPECT_EQ(strRow.find('\xDB', cells), std::string::npos) << "row " << c;
  }
}

TEST_F(MeterRecorder, EightBitPcm) {
  rec->ulBitsPerSample = 8;
  rec->ulFullScale = 127;
  rec->ulFrameBytes = 2;
  std::vector<UCHAR> data = {128, 128, 0, 160};  // the left at full scale once
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), 4), 126u);
  EXPECT_EQ(rec->aulLevel[0], 126u);
  EXPECT_EQ(rec->aulLevel[1], 32u);
}

// The file's format decides how samples are measured: a float file by |x|
// with 1.0 as full scale, an extensible one by its sub-format.
TEST_F(MeterRecorder, FloatAndExtensibleFilesByTheirSampleFormat) {
  rec->ulBitsPerSample = 32;
  rec->ulFrameBytes = 8;
  rec->wav.header.usBitsPerSample = 32;
  const float af[] = {0.5f, -0.25f};
  std::vector<UCHAR> data(sizeof af);
  std::memcpy(data.data(), af, sizeof af);
  rec->wav.header.usFormatTag = 3;
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), 8), 16383u);
  EXPECT_EQ(rec->aulLevel[1], 8191u);
  rec->wav.header.usFormatTag = 0xFFFE;
  rec->wav.ext.usSubTag = 3;
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), 8), 16383u);
  // The same bytes as 32-bit PCM: their top 16 bits.
  rec->wav.ext.usSubTag = 1;
  EXPECT_EQ(MeasureAndDraw(*rec, data.data(), 8), 16768u);  // -0.25f is 0xBE800000: 0xBE80
  EXPECT_EQ(rec->aulLevel[0], 16128u);                    // 0.5f is 0x3F000000: 0x3F00
  // 8-bit PCM in an extensible file: |byte - 128|, not the mu-law table.
  rec->ulBitsPerSample = 8;
  rec->ulFullScale = 127;
  rec->ulFrameBytes = 2;
  rec->wav.header.usBitsPerSample = 8;
  std::vector<UCHAR> bytes = {138, 100};
  EXPECT_EQ(MeasureAndDraw(*rec, bytes.data(), 2), 28u);
}

TEST_F(MeterRecorder, PegelLevelZeroBlanksTheBar) {
  Pegel(*rec, 32767, 32767, kRow, kCol);
  EXPECT_EQ(ScreenAttrs(kRow, kCol, 78), std::string(78, '\x0C'));
  Pegel(*rec, 0, 32767, kRow, kCol);
  EXPECT_EQ(ScreenChars(kRow, kCol, 78), std::string(78, ' '));
  EXPECT_EQ(ScreenAttrs(kRow, kCol, 78), std::string(78, '\x07'));
}

TEST_F(MeterRecorder, PegelWithoutFullScaleDrawsNothing) {
  Pegel(*rec, 100, 0, kRow, kCol);
  EXPECT_EQ(ScreenChars(kRow, kCol, 78), std::string(78, ' '));
}

}  // namespace
