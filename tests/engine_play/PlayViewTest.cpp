// What the play path hands to the recorder/player's view: the paced status
// after every fill, the resampler's read-out with "/osz", the level bars
// with the meter on, and the start of the keyboard thread.
#include <string>
#include <vector>

#include "PlayFixture.h"
#include "RecordView.h"
#include "Resampler.h"

namespace {

// A view that notes every call.
class CNotingView : public CRecordView {
 public:
  struct Bar {
    ULONG ulLevel, ulFull, ulRow, ulCol;
  };
  void Status(CRecord&) override { ++cStatus; }
  void StatusPaced(CRecord&, bool fLast) override { vfPacedLast.push_back(fLast); }
  void Pegel(CRecord&, ULONG ulLevel, ULONG ulFull, ULONG ulRow, ULONG ulCol) override {
    vBars.push_back({ulLevel, ulFull, ulRow, ulCol});
  }
  void ShowResampler(CRecord&, const ResampleReadout& ro) override { vReadouts.push_back(ro); }
  void StartKeyThread(CRecord&) override { ++cKeyThreads; }
  void StartMouseThread(CRecord&) override { ++cMouseThreads; }
  bool EscTyped(CRecord&) override { return false; }

  int cStatus = 0;
  std::vector<bool> vfPacedLast;
  std::vector<Bar> vBars;
  std::vector<ResampleReadout> vReadouts;
  int cKeyThreads = 0;
  int cMouseThreads = 0;
};

std::vector<int16_t> Counter16(int c) {
  std::vector<int16_t> v;
  for (int i = 0; i < c; i++) v.push_back(static_cast<int16_t>(i));
  return v;
}

}  // namespace

class PlayView : public PlayTest {
 protected:
  CNotingView view;
};

// OpenFile starts the keyboard thread through the view; a player starts no
// mouse thread before Start.
TEST_F(PlayView, OpenFileStartsTheKeyThreadThroughTheView) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(64)));
  OpenPlayer(Path("a.wav"), 32, &view);
  EXPECT_EQ(view.cKeyThreads, 1);
  EXPECT_EQ(view.cMouseThreads, 0);
}

// Every fill has the status paced; the one that ends the stream says so.
TEST_F(PlayView, EveryFillPacesTheStatusAndTheLastOneSaysSo) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(64)));  // 128 bytes
  CRecord& rec = OpenPlayer(Path("a.wav"), 64, &view);
  EXPECT_EQ(FillOnce(rec, 64).ulResult, 64u);
  EXPECT_EQ(FillOnce(rec, 64).ulResult, 64u);
  EXPECT_EQ(FillOnce(rec, 64).ulResult, 0u);
  EXPECT_EQ(view.vfPacedLast, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(view.cStatus, 0);  // the view itself decides what the pace draws
}

// At speed 2 with "/osz" every fill hands the resampler's read-out to the
// view: all output written, the two lap frames left in the source window.
// Without "/osz" the view gets none.
TEST_F(PlayView, OszHandsTheReadoutOfEveryResampledFill) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(4000)));
  CNotingView aView[2];  // outlive the player that draws through them
  for (ULONG fOn : {1u, 0u}) {
    opt_.fOsz = fOn;
    CNotingView& v = aView[fOn];
    CRecord& rec = OpenPlayer(Path("a.wav"), 256, &v);
    rec.ViewSpeed(1, 2.0);
    FillOnce(rec, 256);
    FillOnce(rec, 256);
    if (!fOn) {
      EXPECT_TRUE(v.vReadouts.empty());
      continue;
    }
    ASSERT_EQ(v.vReadouts.size(), 2u);
    for (const ResampleReadout& ro : v.vReadouts) {
      EXPECT_TRUE(ro.fConverted);
      EXPECT_EQ(ro.lOutLeft, 0);
      EXPECT_EQ(ro.lSourceLeft, 2);
    }
  }
}

// With the meter on, the peaks of every fill go to the view as the bars of
// the first two channels, on the meter's rows.
TEST_F(PlayView, MeterOnDrawsTheFillsPeaksThroughTheView) {
  std::vector<int16_t> frames;
  for (int i = 0; i < 32; i++) {
    frames.push_back(static_cast<int16_t>(i == 5 ? 12000 : 100));
    frames.push_back(static_cast<int16_t>(i == 9 ? -7000 : -50));
  }
  WriteWav(Path("a.wav"), 16, 8000, 2, 1, Bytes16(frames));
  CRecord& rec = OpenPlayer(Path("a.wav"), 128, &view);
  rec.fShowLevel = 1;
  rec.usMeterRow = 9;
  rec.ulMeterBars = 2;  // the panel had room for both
  rec.usPanelCol = 0;
  EXPECT_EQ(FillOnce(rec, 128).ulResult, 128u);
  ASSERT_EQ(view.vBars.size(), 2u);
  EXPECT_EQ(view.vBars[0].ulLevel, 12000u);
  EXPECT_EQ(view.vBars[1].ulLevel, 7000u);
  for (ULONG c = 0; c < 2; c++) {
    EXPECT_EQ(view.vBars[c].ulFull, 32767u);
    EXPECT_EQ(view.vBars[c].ulRow, 9 + c);
    EXPECT_EQ(view.vBars[c].ulCol, 1u);
  }
  EXPECT_EQ(rec.aulLevel[0], 12000u);
  EXPECT_EQ(rec.aulLevel[1], 7000u);
}
