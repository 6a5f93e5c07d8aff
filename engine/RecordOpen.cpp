// Opening the run's file: the name (follow-on names where "/cfn" asks for
// one), the file system of the output file, the format fields, and the
// threads that serve the file.
#include <cstring>

#include "IfPath.h"
#include "NextFileName.h"
#include "Record.h"
#include "SilenceByte.h"
#include "Thread.h"
#include "TimeBytes.h"
#include "Trap.h"

namespace {

const ULONG BUFFER_THREAD_STACK = 65536;
const double PEAK_HOLD_PER_SAMPLE = 0.000125;  // rate / 8000
const ULONG WRITE_WAIT_MS = 100;
const ULONG MS_PER_SECOND = 1000;

void CopyName(PSZ pszTarget, PCSZ pszSource) {
  YM_GUARD("CopyName");
  std::strncpy(pszTarget, pszSource, YM_RECORD_NAME_SIZE - 1);
  pszTarget[YM_RECORD_NAME_SIZE - 1] = 0;
}

// Linux has no drives: the disk-space checks refer to the file system that
// holds the output file (or its directory, before the file exists). Only a
// file system that cannot be queried disables them.
ULONG OutputFileSystem(PCSZ pszName) {
  YM_GUARD("OutputFileSystem");
  FSALLOCATE fsa = {};
  if (DosQueryFSInfoPath(pszName, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR)
    return YM_RECORD_NO_DRIVE;
  return 0;
}

// The trailing time in bytes: the whole frames of ms x rate / 1000 (the
// frame it ends in is not counted); a time too long for 32 bits keeps the
// largest whole number of frames that fits.
ULONG TrailBytes(ULONG ulMs, ULONG ulRate, ULONG ulFrameBytes) {
  YM_GUARD("TrailBytes");
  const ULONGLONG ullBytes =
      TimeToBytes(ulMs, ulRate, ulFrameBytes, FrameRound::Down, MS_PER_SECOND).Ull();
  if (ullBytes <= 0xFFFFFFFFull) return static_cast<ULONG>(ullBytes);
  return ulFrameBytes ? 0xFFFFFFFFu / ulFrameBytes * ulFrameBytes : 0xFFFFFFFFu;
}

}  // namespace

bool CRecord::NextNameAfterTaken(ULONG ulNameMode, ULONG& cTries, PSZ pszName) {
  YM_GUARD("CRecord::NextNameAfterTaken");
  if (!wav.fNameTaken || ++cTries >= YM_RECORD_NAME_TRIES) return false;
  return NextFileName(pszFileName, ulNameMode, &ulFileNumber, pszName, YM_RECORD_NAME_SIZE) !=
         nullptr;
}

void CRecord::OpenFile(ULONG& ulBits, ULONG& ulRate, ULONG& ulTag, ULONG& ulChannelCount) {
  YM_GUARD("CRecord::OpenFile");
  CopyName(szOutName, pszFileName);
  const bool fStream = fRecord && IsWavStreamName(pszFileName);  // standard output, with a header
  if (fRecord && !fStdout && !fStream) {
    const ULONG ulMode = opt.ulNewNameMode;
    bool fGenerate = ulMode == YM_NAME_MODE_DATETIME ||
                     (ulMode == YM_NAME_MODE_NUMBERED && IsNameInUse(pszFileName));
    if (fGenerate &&
        !NextFileName(pszFileName, ulMode, &ulFileNumber, szOutName, sizeof szOutName))
      throw CString("file name %s is too long for a follow-on name", pszFileName);
    ulDrive = OutputFileSystem(szOutName);
  }

  // A recording's writer never blocks on its output for long (a pipe or a
  // FIFO whose reader stopped): the end of a run can always stop it.
  HFILE hfHold = 0;
  if (fRecord) wav.file.SetWriteWait(WRITE_WAIT_MS);
  if (fRecord && !fStdout && !fStream && !WaitForFifoReader(&hfHold)) return;
  // With "/cfn" a name that another run takes first (recorders started
  // together choose the same one) moves on to the next follow-on name.
  for (ULONG cTries = 0;;) {
    try {
      wav.Open(szOutName, ucOpenMode, 0, _qword(0), &ulBits, &ulRate, &ulTag, &ulChannelCount);
      break;
    } catch (CString&) {
      if (fRecord && !fStdout && opt.ulNewNameMode != YM_NAME_MODE_NONE &&
          NextNameAfterTaken(opt.ulNewNameMode, cTries, szOutName))
        continue;
      if (hfHold) DosClose(hfHold);
      throw;
    }
  }
  if (hfHold) DosClose(hfHold);

  // An extensible file's 8-bit samples are silent as their sub-format's.
  ucSilence = SilenceByte(ulBits, wav.SampleTag());
  // 8-bit slow playing holds its base frame: it starts as silence, not as
  // zero bytes (full scale for PCM, loud for A-law and mu-law).
  for (LONGLONG& ll : resample.allBase) ll = ulBits == 8 ? ucSilence : 0;
  if (!fRecord && ulTag == WAVE_FORMAT_EXT)
    WaveExt = {sizeof WaveExt, wav.ext.usSubTag, wav.ext.usValidBits, wav.ext.ulChannelMask};
  ullBytes = 0;

  ulBitsPerSample = ulBits;
  ulSamplesPerSec = ulRate;
  ulChannels = ulChannelCount;
  ulFrameBytes = (ulBits / 8) * ulChannelCount;
  ulFullScale = ulBits == 8 && ulTag == WAVE_FORMAT_PCM ? 127 : 32767;

  ulTrailLeft = 1;
  ulTrailBytes = TrailBytes(ulTrailMs, ulRate, ulFrameBytes);
  ulPeakHold = static_cast<ULONG>(ulRate * PEAK_HOLD_PER_SAMPLE);
  fFormatSet = 1;  // the clock thread may draw the meter from now on

  if (fRecord) YmCreateThread(&tidBuffer, BufferThread, BUFFER_THREAD_STACK, this);
  pView->StartKeyThread(*this);
}
