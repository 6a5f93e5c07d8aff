// What the play path hands to the recorder/player's view: after every fill
// the snapshot's store and the paced status, the resampler's read-out with
// "/osz" and the peaks with the meter on in the snapshot (nothing drawn on
// the filling thread), and the start of the keyboard thread.
#include <string>
#include <vector>

#include "PlayFixture.h"
#include "RecordView.h"
#include "Resampler.h"

namespace {

// A view that notes every call.
class CNotingView : public CRecordView {
 public:
  void Status(CRecord&) override { ++cStatus; }
  void StatusPaced(CRecord& rec, bool fLast) override {
    vfPacedLast.push_back(fLast);
    vSnapshots.push_back(rec.TakeSnapshot());
  }
  void StatusFinal(CRecord&) override { ++cFinal; }
  void Changed(CRecord&, PanelPart) override { ++cChanged; }
  void ProcedureLine(PCSZ, ULONG) override {}
  void StartKeyThread(CRecord&) override { ++cKeyThreads; }
  void StartMouseThread(CRecord&) override { ++cMouseThreads; }
  bool EscTyped(CRecord&) override { return false; }

  int cStatus = 0;
  int cFinal = 0;
  int cChanged = 0;
  std::vector<bool> vfPacedLast;
  std::vector<RecordSnapshot> vSnapshots;  // as each paced status found it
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
  // Each store is counted, with the position the fill left and the file's
  // window for the progress row.
  ASSERT_EQ(view.vSnapshots.size(), 3u);
  for (ULONG i = 0; i < 3; i++) {
    const RecordSnapshot& snap = view.vSnapshots[i];
    EXPECT_EQ(snap.ulSeq, i + 1);
    EXPECT_EQ(snap.qwPos, _qword(i < 2 ? 64u * (i + 1) : 128u)) << i;
    EXPECT_EQ(snap.ulFrameBytes, 2u);
    EXPECT_EQ(snap.ulSamplesPerSec, 8000u);
    EXPECT_EQ(snap.qwWindowEnd, _qword(128u));
    EXPECT_EQ(snap.fRecord, 0u);
  }
  EXPECT_EQ(view.cFinal, 0);
  EXPECT_EQ(view.cChanged, 0);
}

// At speed 2 with "/osz" every fill stores the resampler's read-out in the
// snapshot: all output written, the two lap frames left in the source
// window. Without "/osz" none is stored.
TEST_F(PlayView, OszStoresTheReadoutOfEveryResampledFill) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(4000)));
  CNotingView aView[2];  // outlive the player that draws through them
  for (ULONG fOn : {1u, 0u}) {
    opt_.fOsz = fOn;
    CNotingView& v = aView[fOn];
    CRecord& rec = OpenPlayer(Path("a.wav"), 256, &v);
    rec.ViewSpeed(1, 2.0);
    FillOnce(rec, 256);
    FillOnce(rec, 256);
    const RecordSnapshot snap = rec.TakeSnapshot();
    if (!fOn) {
      EXPECT_EQ(snap.ulReadoutSeq, 0u);
      continue;
    }
    EXPECT_EQ(snap.ulReadoutSeq, 2u);
    EXPECT_TRUE(snap.readout.fConverted);
    EXPECT_EQ(snap.readout.lOutLeft, 0);
    EXPECT_EQ(snap.readout.lSourceLeft, 2);
  }
}

// With the meter on, the peaks of every fill go to the snapshot, one per
// channel; no bar is drawn on the filling thread.
TEST_F(PlayView, MeterOnStoresTheFillsPeaksInTheSnapshot) {
  std::vector<int16_t> frames;
  for (int i = 0; i < 32; i++) {
    frames.push_back(static_cast<int16_t>(i == 5 ? 12000 : 100));
    frames.push_back(static_cast<int16_t>(i == 9 ? -7000 : -50));
  }
  WriteWav(Path("a.wav"), 16, 8000, 2, 1, Bytes16(frames));
  CRecord& rec = OpenPlayer(Path("a.wav"), 128, &view);
  rec.fShowLevel = 1;
  EXPECT_EQ(FillOnce(rec, 128).ulResult, 128u);
  const RecordSnapshot snap = rec.TakeSnapshot();
  EXPECT_EQ(snap.ulLevelSeq, 1u);
  ASSERT_EQ(snap.cLevels, 2u);
  EXPECT_EQ(snap.aulLevel[0], 12000u);
  EXPECT_EQ(snap.aulLevel[1], 7000u);
  EXPECT_EQ(snap.ulFullScale, 32767u);
  EXPECT_EQ(rec.aulLevel[0], 12000u);
  EXPECT_EQ(rec.aulLevel[1], 7000u);
}
