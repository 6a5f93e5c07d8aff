// The console's commands on a player and a recorder without a device: every
// seek (key or progress row) lands through the same call, the speed, mode,
// direction, pause and volume commands change what the panel shows, and the
// commands run beside the mixer's fills without a data race (TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Oscillator.h"
#include "PlayFixture.h"
#include "Record.h"
#include "RecordControl.h"

namespace {

// 84 s of 16-bit mono at 1000 Hz (2000 bytes a second), played from 7 s:
// the window holds 77 s, one second for each of the progress row's 77 parts.
const ULONG BYTES_PER_SECOND = 2000;
const ULONG WINDOW_START = 7 * BYTES_PER_SECOND;
const ULONG FILE_BYTES = 84 * BYTES_PER_SECOND;

class Command : public PlayTest {
 protected:
  CRecord& Windowed() {
    WriteWav(Path("w.wav"), 16, 1000, 1, 1, std::vector<uint8_t>(FILE_BYTES, 0));
    CRecord& rec = OpenPlayer(Path("w.wav"), 256);
    rec.SetTimes(7.0, -1.0, -1.0);
    return rec;
  }
  ULONGLONG Pos(CRecord& rec) { return rec.wav.GetBytePos().Ull(); }
};

TEST_F(Command, KeyAndProgressRowSeeksLandOnTheSamePosition) {
  CRecord& rec = Windowed();
  CRecordControl ctl(rec);
  const ULONG aulCells[] = {0, 1, 38, 76, 77};
  for (ULONG ulCell : aulCells) {
    SCOPED_TRACE(ulCell);
    ASSERT_EQ(ctl.Seek(SeekTarget::Part(ulCell, 77)), CONTROL_DONE);
    const ULONGLONG ullByMouse = Pos(rec);
    EXPECT_EQ(ullByMouse, WINDOW_START + ulCell * BYTES_PER_SECOND);
    // The same second by a time, and by steps of one second from the start.
    ASSERT_EQ(ctl.Seek(SeekTarget::Part(0, 77)), CONTROL_DONE);
    for (ULONG i = 0; i < ulCell; i++) ctl.Seek(SeekTarget::By(+1.0));
    EXPECT_EQ(Pos(rec), ullByMouse);
    ctl.Seek(SeekTarget::To(7.0 + ulCell));
    EXPECT_EQ(Pos(rec), ullByMouse);
  }
  ctl.Seek(SeekTarget::End());
  EXPECT_EQ(Pos(rec), FILE_BYTES);
  EXPECT_EQ(rec.fInteractive, 1u);
}

// Paused, the position fields show each seek's target, and relative seeks
// add up from there rather than from where refilling left the file.
TEST_F(Command, PausedSeeksShowTheTargetAndAddUp) {
  CRecord& rec = Windowed();
  CRecordControl ctl(rec);
  ctl.TogglePause();
  ASSERT_EQ(rec.fPaused, 1u);
  ctl.Seek(SeekTarget::Part(10, 77));
  EXPECT_EQ(rec.ullBytes.Ull(), WINDOW_START + 10 * BYTES_PER_SECOND);
  const _qword qwReadOn = WINDOW_START + 60 * BYTES_PER_SECOND;
  rec.wav.SetPos(qwReadOn);  // as if a refill had read on
  ctl.Seek(SeekTarget::By(+10.0));
  EXPECT_EQ(rec.ullBytes.Ull(), WINDOW_START + 20 * BYTES_PER_SECOND);
  rec.wav.SetPos(qwReadOn);
  ctl.SyncPosition();  // the heard position, not the file's
  EXPECT_EQ(rec.ullBytes.Ull(), WINDOW_START + 20 * BYTES_PER_SECOND);
  ctl.TogglePause();
  EXPECT_EQ(rec.fPaused, 0u);
  ctl.SyncPosition();  // playing: the file's
  EXPECT_EQ(rec.ullBytes, qwReadOn);
}

TEST_F(Command, SpeedModeAndDirection) {
  CRecord& rec = Windowed();
  CRecordControl ctl(rec);
  for (int i = 0; i < 5; i++) EXPECT_EQ(ctl.SpeedBy(+0.001), CONTROL_DONE);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 1.005);
  EXPECT_EQ(rec.fInteractive, 1u);
  ctl.SpeedBy(+1.0);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 2.005);
  EXPECT_EQ(rec.ulSpeedStep, 2u);
  ctl.SpeedTo(1.0);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 1.0);
  ctl.SpeedBy(-1.0);  // below the least speed: silence
  EXPECT_DOUBLE_EQ(rec.dSpeed, 0.0);
  ctl.SpeedTo(250.0);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 100.0);
  const ULONG fReal = rec.fReal;
  ctl.ToggleMode();
  EXPECT_EQ(rec.fReal, fReal ? 0u : 1u);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 100.0);  // the mode keeps the speed
  ctl.ToggleDirection();
  EXPECT_EQ(rec.fBackward, 1u);
  ctl.ToggleDirection();
  EXPECT_EQ(rec.fBackward, 0u);
}

TEST_F(Command, VolumesNewFileAndWaveform) {
  CRecord& rec = Windowed();
  CRecordControl ctl(rec);
  rec.ulVolume = 50;
  ctl.Volume(+1);
  EXPECT_EQ(rec.ulVolume, 51u);
  EXPECT_EQ(rec.fVolumeSet, 1u);
  ctl.Volume(-1);
  ctl.Volume(-1);
  EXPECT_EQ(rec.ulVolume, 49u);
  rec.ulMasterVolume = 100;
  ctl.MasterVolume(+1);
  EXPECT_EQ(rec.ulMasterVolume, 100u);
  ctl.MasterVolume(-1);
  EXPECT_EQ(rec.ulMasterVolume, 99u);

  EXPECT_EQ(ctl.NewFile(), CONTROL_IGNORED);  // not without the switch
  EXPECT_EQ(rec.fNewFile, 0u);
  EXPECT_EQ(ctl.Waveform(OSC_SINE), CONTROL_IGNORED);
  EXPECT_EQ(rec.wav.osc.ucWaveform, OSC_FILE);
  opt_.fOsz = 1;
  CRecord& osz = Windowed();
  CRecordControl ctlOsz(osz);
  EXPECT_EQ(ctlOsz.Waveform(OSC_SQUARE), CONTROL_DONE);
  EXPECT_EQ(osz.wav.osc.ucWaveform, OSC_SQUARE);
  EXPECT_EQ(ctlOsz.Waveform(OSC_FILE), CONTROL_DONE);
  EXPECT_EQ(osz.wav.osc.ucWaveform, OSC_FILE);
}

TEST_F(Command, EndAndEndForFile) {
  struct {
    bool fEsc;
    LONG lStep;
    ULONG ulResult;
  } aCases[] = {{true, 0, 27}, {false, +1, 0}, {false, -1, 0}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.lStep);
    CRecord& rec = Windowed();
    CRecordControl ctl(rec);
    if (c.fEsc)
      ctl.End();
    else
      ctl.EndForFile(c.lStep);
    EXPECT_EQ(rec.fEnded, 1u);
    EXPECT_EQ(rec.ulResult, c.ulResult);
    EXPECT_EQ(rec.lFileStep, c.lStep);
    ULONG ulPosts = 0;
    EXPECT_EQ(DosQueryEventSem(rec.hevStop, &ulPosts), NO_ERROR);
    EXPECT_EQ(ulPosts, 1u);
  }
}

// A recorder takes none of the play commands.
TEST_F(Command, RecordingTakesNoPlayCommand) {
  CRecord& rec = Windowed();
  rec.fRecord = 1;
  CRecordControl ctl(rec);
  EXPECT_EQ(ctl.Seek(SeekTarget::By(1.0)), CONTROL_IGNORED);
  EXPECT_EQ(ctl.Seek(SeekTarget::Part(3, 77)), CONTROL_IGNORED);
  EXPECT_EQ(ctl.SpeedBy(1.0), CONTROL_IGNORED);
  EXPECT_EQ(ctl.ToggleMode(), CONTROL_IGNORED);
  EXPECT_EQ(ctl.ToggleDirection(), CONTROL_IGNORED);
  EXPECT_EQ(ctl.ToggleQuality(), CONTROL_IGNORED);
  EXPECT_EQ(rec.fInteractive, 0u);
  EXPECT_EQ(rec.dSpeed, 1.0);
  EXPECT_EQ(Pos(rec), WINDOW_START);
}

// The commands beside the mixer's fills: every shared field they change is
// taken under hmtxPos or is atomic (a ThreadSanitizer build reports a race).
TEST_F(Command, CommandsBesideTheFills) {
  CRecord& rec = Windowed();
  std::atomic<bool> fDone{false};
  std::thread mixer([&] {
    while (!fDone) FillOnce(rec, 256);
  });
  CRecordControl ctl(rec);
  for (ULONG i = 0; i < 200; i++) {
    ctl.Seek(SeekTarget::Part(i % 78, 77));
    ctl.Seek(SeekTarget::By(i % 2 ? -1.0 : +1.0));
    ctl.SpeedBy(i % 2 ? -0.5 : +0.5);
    ctl.ToggleDirection();
    ctl.ToggleMode();
    ctl.SyncPosition();
    if (i % 50 == 0) ctl.TogglePause();
  }
  fDone = true;
  mixer.join();
  EXPECT_EQ(rec.fInteractive, 1u);
}

}  // namespace
