// The recorder/player without a device: what OpenFile derives from the
// format, the volume steps, pause, Run on an ended run, the exit routine's
// integrity check and the interrupt routine (SIGINT, SIGTERM, SIGHUP).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Record.h"
#include "RecordFixture.h"
#include "Thread.h"
#include "WavHeader.h"

namespace {

// Builds a recorder on a file in the test's temporary directory, then drives its control calls and
// reads its fields directly. Recorder constructs the object, opens it with the wanted format and
// leaves the path in strFile, which the next call overwrites. Options have to be set in opt before
// that call, because the recorder copies them when it is built. The tests own their recorders
// locally, so these are destroyed before TearDown removes the directory.
class RecordControl : public RecordTest {
 protected:
  std::unique_ptr<CRecord> Recorder(const std::string& strName, ULONG ulBits = 16,
                                    ULONG ulRate = 44100, ULONG ulTag = 1, ULONG ulChannels = 2) {
    strFile = Path(strName);
    auto pRec = std::make_unique<CRecord>(opt, strFile.c_str(), YM_OPEN_CREATE, 0, 0, 200, ulChannels,
                                          1);
    pRec->OpenFile(ulBits, ulRate, ulTag, ulChannels);
    return pRec;
  }
  std::string strFile;
};

struct FormatCase {
  ULONG ulBits, ulRate, ulTag, ulChannels;
  UCHAR ucSilence;
  ULONG ulFullScale, ulFrameBytes, ulTrailBytes, ulPeakHold;
};

// The trailing bytes follow from the 200 ms given to the constructor: 44100 x 4 x 200 / 1000 =
// 35280, and 7999 Hz mono rounds 1599.8 down to 1599. In these rows the peak hold equals the rate
// divided by 8000 without the remainder, so 44100 gives 5 and 7999 gives 0. Only 8-bit PCM has a
// full scale of 127; the mu-law and A-law rows use 32767 although their samples are 8 bits wide.
TEST_F(RecordControl, OpenFileDerivesTheFormatFields) {
  const FormatCase aCases[] = {
      {16, 44100, WAVE_FORMAT_PCM, 2, 0x00, 32767, 4, 35280, 5},
      {16, 22050, WAVE_FORMAT_PCM, 1, 0x00, 32767, 2, 8820, 2},
      {8, 8000, WAVE_FORMAT_PCM, 1, 0x80, 127, 1, 1600, 1},
      {8, 48000, WAVE_FORMAT_IBM_MULAW, 2, 0xFF, 32767, 2, 19200, 6},  // mu-law of 0
      {8, 7999, WAVE_FORMAT_IBM_ALAW, 1, 0xD5, 32767, 1, 1599, 0},     // A-law of 0
      {8, 8000, WAVE_FORMAT_MULAW, 1, 0xFF, 32767, 1, 1600, 1},
      {8, 8000, WAVE_FORMAT_ALAW, 2, 0xD5, 32767, 2, 3200, 1},
      {16, 44100, WAVE_FORMAT_IBM_ADPCM, 2, 0x00, 32767, 4, 35280, 5},
  };
  int i = 0;
  for (const FormatCase& c : aCases) {
    SCOPED_TRACE(i);
    // A new name for each case keeps the files apart, and i is advanced here only after the trace
    // above has taken its value.
    auto pRec = Recorder("f" + std::to_string(i++) + ".wav", c.ulBits, c.ulRate, c.ulTag,
                         c.ulChannels);
    EXPECT_EQ(pRec->ucSilence, c.ucSilence);
    EXPECT_EQ(pRec->ulFullScale, c.ulFullScale);
    EXPECT_EQ(pRec->ulFrameBytes, c.ulFrameBytes);
    EXPECT_EQ(pRec->ulTrailBytes, c.ulTrailBytes);
    EXPECT_EQ(pRec->ulPeakHold, c.ulPeakHold);
    EXPECT_EQ(pRec->ulTrailLeft, 1u);
    EXPECT_EQ(pRec->ulDrive, 0u);  // the file system of the file can be queried
    EXPECT_STREQ(pRec->szOutName, strFile.c_str());
    EXPECT_NE(pRec->tidBuffer, 0u);
  }
}

TEST_F(RecordControl, CfnPicksTheFirstFreeNumberedName) {
  opt.ulNewNameMode = 1;
  auto pFirst = Recorder("take.wav");
  // Destroying the first recorder leaves take.wav in the directory, so the second one finds the
  // name in use and moves on to number 1.
  pFirst.reset();
  auto pSecond = Recorder("take.wav");
  EXPECT_EQ(std::string(pSecond->szOutName), Path("take-001.wav"));
  EXPECT_EQ(pSecond->ulFileNumber, 1u);
}

struct VolumeCase {
  ULONG ulStart;
  LONG lStep;
  ULONG ulExpected;
};

// Steps at either end are clamped, so 100 + 1 stays 100 and 0 - 1 stays 0 instead of wrapping the
// unsigned volume.
TEST_F(RecordControl, VolumeStepsStayWithinZeroAndHundred) {
  const VolumeCase aCases[] = {{100, 1, 100}, {0, -1, 0}, {50, 1, 51}, {50, -1, 49},
                               {99, 1, 100},  {1, -1, 0}, {42, 0, 42}};
  auto pRec = Recorder("vol.wav");
  for (const VolumeCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ulStart << " " << c.lStep);
    pRec->ulVolume = c.ulStart;
    // Cleared before each step, so the check below proves that even a step without effect, such as
    // 42 + 0, marks the volume as set.
    pRec->fVolumeSet = 0;
    pRec->ChangeVolume(c.lStep);
    EXPECT_EQ(pRec->ulVolume, c.ulExpected);
    EXPECT_EQ(pRec->fVolumeSet, 1u);
    pRec->ulMasterVolume = c.ulStart;
    pRec->ChangeMasterVolume(c.lStep);
    EXPECT_EQ(pRec->ulMasterVolume, c.ulExpected);
  }
}

TEST_F(RecordControl, SetVolumesTakesTheGivenVolumeAndLeavesMinusOne) {
  auto pRec = Recorder("setvol.wav");
  // With -1 the volume keeps its initial 100 and is not marked as set.
  pRec->SetVolumes(-1, -1);
  EXPECT_EQ(pRec->ulVolume, 100u);
  EXPECT_EQ(pRec->fVolumeSet, 0u);
  pRec->SetVolumes(30, -1);
  EXPECT_EQ(pRec->ulVolume, 30u);
  EXPECT_EQ(pRec->fVolumeSet, 1u);
}

// A second SetPause(1) changes nothing. Pausing leaves the recorder's fPauseOnStart alone;
// SetPause(0) clears it together with fPaused.
TEST_F(RecordControl, PauseTogglesOnceAndResumeClearsThePauseAtStart) {
  opt.fPauseOnStart = 1;
  auto pRec = Recorder("pause.wav");
  EXPECT_EQ(pRec->fPauseOnStart, 1u);
  pRec->SetPause(1);
  pRec->SetPause(1);
  EXPECT_EQ(pRec->fPaused, 1u);
  EXPECT_EQ(pRec->fPauseOnStart, 1u);
  pRec->SetPause(0);
  EXPECT_EQ(pRec->fPaused, 0u);
  EXPECT_EQ(pRec->fPauseOnStart, 0u);
  EXPECT_EQ(pRec->opt.fPauseOnStart, 1u);  // the option itself stays as given
}

TEST_F(RecordControl, RunOnAnEndedRunReturnsAtOnceWithItsResult) {
  auto pRec = Recorder("ended.wav");
  // Set by hand, so that Run finds the run over before it starts; the device ID of 0 afterwards
  // shows that no device was opened.
  pRec->fEnded = 1;
  EXPECT_EQ(pRec->Run(-1.0), 0u);
  EXPECT_EQ(pRec->usDeviceID, 0);
  pRec->ulResult = YM_RECORD_RESULT_ESC;
  EXPECT_EQ(pRec->Run(-1.0), 27u);
}

// The data is in the ring before Run starts, and a second thread ends the stream 100 ms later. Run
// must not return until the writer thread has taken all 100000 bytes, hence the fill of 0.
TEST_F(RecordControl, RunReturnsWhenTheRunEndsAndDrainsTheRing) {
  auto pRec = Recorder("drain.wav");
  std::string strData(100000, 'x');
  pRec->ringBuffer.Write(strData.data(), static_cast<ULONG>(strData.size()), SEM_INDEFINITE_WAIT);
  CRecord* p = pRec.get();
  TID tid = 0;
  struct Ender {
    static void Proc(CRecord* pRecord) {
      DosSleep(100);
      pRecord->EndOfStream();
    }
  };
  YmCreateThread(&tid, Ender::Proc, 65536, p);
  EXPECT_EQ(pRec->Run(-1.0), 0u);
  EXPECT_EQ(pRec->ringBuffer.ulFill, 0u);
  EXPECT_EQ(pRec->fEnded, 1u);
}

TEST_F(RecordControl, TheExitRoutineDoesNothingWhenTheMarkersDiffer) {
  auto pRec = Recorder("marks.wav");
  // Makes the two markers differ, so the exit routine has to return before it touches the event,
  // the end flag or the writer thread.
  pRec->ulIntegrityB = 0;
  CRecord::RecordExit(0, reinterpret_cast<ULONG_PTR>(pRec.get()), 0);
  ULONG ulCount = 0;
  EXPECT_EQ(DosQueryEventSem(pRec->hevStop, &ulCount), NO_ERROR);  // still open
  EXPECT_EQ(pRec->fEnded, 0u);
  EXPECT_NE(pRec->tidBuffer, 0u);
  // The markers must match again before the recorder is destroyed; the event handle is invalid
  // afterwards, which shows that the cleanup took place.
  pRec->ulIntegrityB = pRec->ulIntegrityA;
  // Copied because the recorder that holds the handle is gone when it is queried.
  HEV hevStop = pRec->hevStop;
  pRec.reset();
  EXPECT_EQ(DosQueryEventSem(hevStop, &ulCount), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

// The routine is static and gets only the signal number, so it has to find the live recorder by
// itself. It sets the result and the end flag and posts hevStop, and a later Run returns the same
// 27.
TEST_F(RecordControl, TheInterruptRoutineEndsTheRunAsEscDoes) {
  auto pRec = Recorder("signal.wav");
  CRecord::InterruptRoutine(XCPT_SIGNAL_KILLPROC);
  EXPECT_EQ(pRec->ulResult, 27u);
  EXPECT_EQ(pRec->fEnded, 1u);
  EXPECT_EQ(DosWaitEventSem(pRec->hevStop, SEM_IMMEDIATE_RETURN), NO_ERROR);
  EXPECT_EQ(pRec->Run(-1.0), 27u);
  pRec.reset();
  CRecord::InterruptRoutine(XCPT_SIGNAL_INTR);  // no recorder any more: nothing happens
}

// 4096 MB are 2^32 bytes, one more than an unsigned 32-bit size can hold. The constructor still
// completes, with a capacity of 0 and no buffer.
TEST_F(RecordControl, ARingOf4096MegabytesGetsNoMemory) {
  CRecord rec(opt, Path("huge.wav").c_str(), YM_OPEN_CREATE, 0, 0, 200, 2, 4096);
  EXPECT_EQ(rec.ringBuffer.Capacity(), 0u);
  EXPECT_EQ(rec.ringBuffer.pbBuffer, nullptr);
}

// The recorder/player keeps its own copy of the options it was built with:
// what the caller's value does afterwards does not reach it. The play buffer
// count and "/debug" (no device command) take effect at construction.
TEST_F(RecordControl, KeepsItsOwnCopyOfTheOptions) {
  opt.ulPlayBufferCount = 7;
  opt.fDebug = 1;
  opt.fOsz = 1;
  auto pPlayer = std::make_unique<CRecord>(opt, "", YM_OPEN_PLAY, 0, 0, 200, 0, 0);
  opt.ulPlayBufferCount = 9;
  opt.fDebug = 0;
  opt.fOsz = 0;
  EXPECT_EQ(pPlayer->opt.ulPlayBufferCount, 7u);
  EXPECT_EQ(pPlayer->opt.fOsz, 1u);
  EXPECT_EQ(pPlayer->ulBufferCount, 7u);
  EXPECT_EQ(pPlayer->fNoCommands, 1u);
  pPlayer.reset();
  // A recording always has 32 buffers; without "/debug" commands are sent.
  auto pRec = Recorder("copy.wav");
  // The options still hold a play buffer count of 9 here, so 32 shows that a recording does not
  // use it.
  EXPECT_EQ(pRec->ulBufferCount, 32u);
  EXPECT_EQ(pRec->fNoCommands, 0u);
}

}  // namespace
