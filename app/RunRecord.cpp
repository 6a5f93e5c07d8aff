// The record sequence.
#include "RunRecord.h"

#include <cstdio>

#include "ConsoleView.h"
#include "EmptyRecording.h"
#include "MixBufferSize.h"
#include "QuietView.h"
#include "Record.h"
#include "StreamFormat.h"
#include "Trap.h"

namespace {

// The open mode of the recording's file.
UCHAR RecordOpenMode(const CRunSettings& rs) {
  YM_GUARD("RecordOpenMode");
  if (rs.fAppend) return YM_OPEN_APPEND;
  if (rs.fOverwrite) return YM_OPEN_OVERWRITE;
  return YM_OPEN_CREATE;
}

void OpenDevice(CRecord& rec, const CRunSettings& rs, const CStreamFormat& fmt,
                ULONG ulMixBufSize) {
  YM_GUARD("OpenDevice");
  rec.Open(0, rs.usDevice, ulMixBufSize, fmt.ulBits, fmt.ulRate, fmt.ulTag, fmt.ulChannels,
           rs.ulSource);
}

// A timed start: wait until shortly before the start time, open the device,
// wait for the moment itself. False when the wait was ended (Esc, a signal).
// The thread runs time critical for the wait (it sleeps, so that the start
// lands on the timer's resolution), then regular again.
bool WaitForStart(CRecord& rec, const CRunSettings& rs, const CStreamFormat& fmt,
                  ULONG ulMixBufSize) {
  YM_GUARD("WaitForStart");
  if (!rs.opt.LowPriority()) DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0);
  bool fGo = false;
  if (rec.WaitClock(rs.dStartTime, "wait for time") == 0) {
    rec.Show(PanelPart::OpenDevice);
    OpenDevice(rec, rs, fmt, ulMixBufSize);
    fGo = rec.WaitUntil(rs.dStartTime) != 0;
  }
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  return fGo;
}

// The mixer buffer of the format (or the one given), in whole frames.
ULONG RecordBufferSize(const CStreamFormat& fmt, ULONG ulGiven) {
  YM_GUARD("RecordBufferSize");
  const ULONG ulFrame = fmt.ulBits / 8 * fmt.ulChannels;
  if (ulGiven) return WholeFrames(ulGiven, ulFrame);
  const ULONG ulSize = MixBufferSize(fmt.ulRate, fmt.ulBits, fmt.ulChannels);
  if (ulSize == 0)
    throw CString("the format %lu Hz, %lu bits, %lu channels is not supported", fmt.ulRate,
                  fmt.ulBits, fmt.ulChannels);
  return ulSize;
}

// A ring smaller than "/rb" asked for (the memory was refused) is said once,
// before the panel: it decides how long a disk stall the recording survives.
void SayRingSize(const CBuffer& ring, ULONG ulRequestedMB) {
  YM_GUARD("SayRingSize");
  const ULONGLONG ullMiB = 1048576;
  if (ring.Capacity() >= ulRequestedMB * ullMiB) return;
  const double dMiB = static_cast<double>(ring.Capacity()) / static_cast<double>(ullMiB);
  std::fprintf(stderr, "ring buffer: %.3g MiB instead of %lu MiB\n", dMiB,
               static_cast<unsigned long>(ulRequestedMB));
  std::fflush(stderr);
}

}  // namespace

LONG RunRecord(const CRunSettings& rs) {
  YM_GUARD("RunRecord");
  // The ring's size is a 32-bit byte count: a larger one is refused for what
  // it is, not as a lack of memory.
  if (rs.ulRingBufferMB >= YM_RECORD_RING_MB_LIMIT)
    throw CString("a ring buffer of %lu MB does not fit 32 bits (at most %lu MB): recording refused",
                  rs.ulRingBufferMB, static_cast<ULONG>(YM_RECORD_RING_MB_LIMIT - 1));
  CEmptyRecording empty;  // declared first: it looks at the file after rec closed it
  CRecord rec(rs.opt, rs.szFileName, RecordOpenMode(rs), rs.fShowLevel, rs.ulNoiseLevel,
              rs.ulTrailTime, rs.ulChannels, rs.ulRingBufferMB);
  rec.SetView(rs.fQuiet ? &QuietView() : &ConsoleView());
  rec.fScreenSeen = ScreenShown() && !rs.fQuiet ? 1 : 0;
  rec.pszDeviceName = rs.fDevice ? rs.strDevice.Text() : nullptr;
  if (rec.ringBuffer.Capacity() == 0 || !rec.ringBuffer.pbBuffer)
    throw CString("no memory for a ring buffer of %lu MB: recording refused", rs.ulRingBufferMB);
  if (!rs.fQuiet) {
    SayRingSize(rec.ringBuffer, rs.ulRingBufferMB);
    GetCurPos(rec);
  }
  rec.ShowFileLine(PanelFile::Open, rs.szFileName);
  CStreamFormat fmt = FormatOf(rs);
  rec.OpenFile(fmt.ulBits, fmt.ulRate, fmt.ulTag, fmt.ulChannels);
  empty.Note(rec.wav);
  // Esc or a signal while waiting for a FIFO's reader: nothing was opened.
  if (rec.fEnded) return static_cast<LONG>(rec.ulResult);
  PCSZ pszRexx = rs.fRexx ? rs.strRexx.Text() : nullptr;
  rec.ShowFileLine(PanelFile::SetRexx, pszRexx ? pszRexx : "-");
  rec.SetRexx(pszRexx);
  if (rs.fWavStream)
    rec.ShowFileLine(PanelFile::RecordingStdoutWav);
  else if (rs.szFileName[0])
    rec.ShowFileLine(PanelFile::Recording, rec.szOutName);
  else
    rec.ShowFileLine(PanelFile::RecordingStdout);

  const ULONG ulMixBufSize = RecordBufferSize(fmt, rs.ulMixBufSize);

  bool fGo = true;
  if (rs.dStartTime == YM_NO_TIME)
    OpenDevice(rec, rs, fmt, ulMixBufSize);
  else
    fGo = WaitForStart(rec, rs, fmt, ulMixBufSize);

  // A start that did not happen reports how the wait ended: 27 after Esc.
  LONG lExit = static_cast<LONG>(rec.ulResult);
  if (fGo) {
    rec.SetVolumes(rs.lVolume, rs.lMasterVolume);
    rec.Start(rs.dDuration);
    lExit = static_cast<LONG>(rec.Run(rs.dEndTime));
  }
  return lExit;
}
