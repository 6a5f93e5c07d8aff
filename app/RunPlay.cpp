// The play sequence.
#include "RunPlay.h"

#include <cstdio>

#include "ConsoleView.h"
#include "MixBufferSize.h"
#include "PosLock.h"
#include "PipeNotice.h"
#include "QuietView.h"
#include "Record.h"
#include "RunError.h"
#include "StreamFormat.h"
#include "Trap.h"

namespace {

// The work buffer holds the source of one fill at the highest speed: 100
// mixer buffers, plus the two frames that the next fill reads again and one
// extra frame per speed divisor.
const ULONG WORK_BUFFERS = 100;
const ULONG WORK_EXTRA_FRAMES = 8;

// The mixer buffer of the file's format (or the one given), in whole frames.
// A format whose buffer would not fit is refused like any other file that
// cannot play.
ULONG PlayBufferSize(PCSZ pszFileName, ULONG ulGiven, const CStreamFormat& fmt) {
  YM_GUARD("PlayBufferSize");
  const ULONG ulFrame = fmt.ulBits / 8 * fmt.ulChannels;
  if (ulGiven) return WholeFrames(ulGiven, ulFrame);
  const ULONG ulSize = MixBufferSize(fmt.ulRate, fmt.ulBits, fmt.ulChannels);
  if (ulSize == 0) throw CString("file %s is not a supportet wave file", pszFileName);
  return ulSize;
}

// Between the files of a list: the device stream of the file that ended,
// held for the next one, and the bytes it has played.
struct HeldStream {
  explicit HeldStream(ULONG fDebug) : dart(fDebug) {}
  CDart dart;
  ULONGLONG ullBytes = 0;
};

// The device for the file: the held stream when it is set up for this
// format and these buffers (the file's bytes follow the last ones played),
// else a device opened anew once the held stream has played out.
void OpenDevice(const CRunSettings& rs, CRecord& rec, HeldStream& held, ULONG ulMixBufSize,
                const CStreamFormat& fmt) {
  YM_GUARD("OpenDevice");
  if (held.dart.HeldStreamFits(rec.ulBufferCount, ulMixBufSize, fmt.ulBits, fmt.ulRate, fmt.ulTag,
                               fmt.ulChannels, rec.WaveExt) &&
      rec.TakeHeldStream(held.dart)) {
    CPosLock lock(rec.hmtxPos);  // the key thread runs already
    rec.ullCarriedBytes = held.ullBytes;
    return;
  }
  held.dart.EndHeldStream();
  rec.Open(1, rs.usDevice, ulMixBufSize, fmt.ulBits, fmt.ulRate, fmt.ulTag, fmt.ulChannels,
           rs.ulSource);
}

// One file of the run: k of n (n 1: the run has one file). *plStep gets
// the key's step to the next file (+1 by default). A file that cannot be
// opened, with several files, is reported and skipped (result 0, step +1);
// device errors end the whole run. A file that plays to its end with a file
// after it leaves the device stream in held, for the next file to go on.
LONG PlayFile(const CRunSettings& rs, PCSZ pszFileName, ULONG ulFile, ULONG cFiles, LONG* plStep,
              HeldStream& held) {
  YM_GUARD("PlayFile");
  *plStep = 1;
  CRecord rec(rs.opt, pszFileName, YM_OPEN_PLAY, rs.fShowLevel, rs.ulNoiseLevel, rs.ulTrailTime,
              0, 0);
  rec.SetView(rs.fQuiet ? &QuietView() : &ConsoleView());
  rec.fScreenSeen = ScreenShown() && !rs.fQuiet ? 1 : 0;
  rec.pszDeviceName = rs.fDevice ? rs.strDevice.Text() : nullptr;
  CStreamFormat fmt = FormatOf(rs);
  ULONG ulMixBufSize = 0;
  try {
    rec.OpenFile(fmt.ulBits, fmt.ulRate, fmt.ulTag, fmt.ulChannels);
    ulMixBufSize = PlayBufferSize(pszFileName, rs.ulMixBufSize, fmt);
  } catch (CString& str) {
    if (cFiles == 1) throw;
    ReportRunError(str);
    return 0;
  }
  if (!rs.fQuiet) GetCurPos(rec);
  rec.ShowFileLine(PanelFile::Playing, pszFileName, ulFile, cFiles);

  double dStart = rs.dStartTime == YM_NO_TIME ? 0.0 : rs.dStartTime;
  rec.SetTimes(dStart, rs.dEndTime, rs.dDuration);
  if (rec.wav.fPipeSeekRefused) {
    rec.wav.qwStartPos = rec.wav.GetBytePos();  // a pipe starts where it stands
    if (!rs.fQuiet) TellPipeRefusal(rec);
  }

  rec.ulMixBufSize = ulMixBufSize;
  // The device refuses a format it cannot play before the work buffer is
  // spent on it.
  OpenDevice(rs, rec, held, ulMixBufSize, fmt);
  // Started paused, every file waits for its key: such files play apart.
  rec.fHoldAtEnd = ulFile < cFiles && !rs.opt.fPauseOnStart && !rs.opt.fDebug;
  rec.memWork.SetLength(WORK_BUFFERS * ulMixBufSize + WORK_EXTRA_FRAMES * rec.wav.BlockAlign());
  if (rs.fSpeedGiven) {  // "--speed", "--quality": before the first buffer
    rec.fReal = rs.fReal;
    rec.ViewSpeed(rs.fReal, rs.dSpeed);
    if (rs.fHighQuality) rec.SetQuality(1);
  }
  if (!rs.opt.fDebug) {
    rec.SetVolumes(rs.lVolume, rs.lMasterVolume);
    rec.Start(-1.0);
  }
  const LONG lResult = static_cast<LONG>(rec.Run(-1.0));
  if (rec.lFileStep) *plStep = rec.lFileStep;
  if (rec.IsHeld()) {
    {
      CPosLock lock(rec.hmtxPos);
      held.ullBytes = rec.heardLog.StreamBytes();
    }
    held.dart.TakeHeldStream(rec);
  }
  return lResult;
}

}  // namespace

LONG RunPlay(const CRunSettings& rs) {
  YM_GUARD("RunPlay");
  const ULONG cFiles = 1 + static_cast<ULONG>(rs.vstrMoreFiles.size());
  HeldStream held(rs.opt.fDebug);
  LONG lFile = 0;
  while (lFile < static_cast<LONG>(cFiles)) {
    PCSZ pszName = lFile == 0 ? rs.szFileName : rs.vstrMoreFiles[lFile - 1].Text();
    LONG lStep = 1;
    const LONG lResult =
        PlayFile(rs, pszName, static_cast<ULONG>(lFile) + 1, cFiles, &lStep, held);
    if (lResult != 0) return lResult;  // Esc or a signal ends the whole run
    lFile += lStep;
    if (lFile < 0) lFile = 0;  // "<" on the first file plays it again
  }
  held.dart.EndHeldStream();  // the files after the last one held it could not play
  return 0;
}
