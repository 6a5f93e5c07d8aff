// The play sequence.
#include "RunPlay.h"

#include "ConsoleView.h"
#include "MixBufferSize.h"
#include "Record.h"
#include "StreamFormat.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

// The work buffer holds the source of one fill at the highest speed: 100
// mixer buffers, plus the two frames that the next fill reads again and one
// extra frame per speed divisor.
const ULONG WORK_BUFFERS = 100;
const ULONG WORK_EXTRA_FRAMES = 8;

// The mixer buffer of the file's format (or the one given), in whole frames.
// A format whose buffer would not fit is refused like any other file that
// cannot play.
ULONG PlayBufferSize(const CRunSettings& rs, const CStreamFormat& fmt) {
  YM_GUARD("PlayBufferSize");
  const ULONG ulFrame = fmt.ulBits / 8 * fmt.ulChannels;
  if (rs.ulMixBufSize) return WholeFrames(rs.ulMixBufSize, ulFrame);
  const ULONG ulSize = MixBufferSize(fmt.ulRate, fmt.ulBits, fmt.ulChannels);
  if (ulSize == 0) throw CString("file %s is not a supportet wave file", rs.szFileName);
  return ulSize;
}

}  // namespace

LONG RunPlay(const CRunSettings& rs) {
  YM_GUARD("RunPlay");
  CRecord rec(rs.opt, rs.szFileName, YM_OPEN_PLAY, rs.fShowLevel, rs.ulNoiseLevel, rs.ulTrailTime,
              0, 0);
  rec.SetView(&ConsoleView());
  rec.fScreenSeen = ScreenShown() ? 1 : 0;
  CStreamFormat fmt = FormatOf(rs);
  rec.OpenFile(fmt.ulBits, fmt.ulRate, fmt.ulTag, fmt.ulChannels);
  rec.GetCurPos();
  YmVioWrtCharStrAt(rec.taFile, "playing file %s", rs.szFileName);

  double dStart = rs.dStartTime == YM_NO_TIME ? 0.0 : rs.dStartTime;
  rec.SetTimes(dStart, rs.dEndTime, rs.dDuration);

  const ULONG ulMixBufSize = PlayBufferSize(rs, fmt);
  rec.ulMixBufSize = ulMixBufSize;
  // The device refuses a format it cannot play before the work buffer is
  // spent on it.
  rec.Open(1, rs.usDevice, ulMixBufSize, fmt.ulBits, fmt.ulRate, fmt.ulTag, fmt.ulChannels,
           rs.ulSource);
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
  return static_cast<LONG>(rec.Run(-1.0));
}
