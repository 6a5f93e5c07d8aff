// Starting a run, waiting for its end and draining the ring buffer, and
// ending it.
#include "Clock.h"
#include "PosLock.h"
#include "Record.h"
#include "RunError.h"
#include "Thread.h"
#include "TimeBytes.h"
#include "Trap.h"

namespace {

const LONG KEY_KILL_MS = 1000;

}  // namespace

void CRecord::Start(double dDuration) {
  YM_GUARD("CRecord::Start");
  if (!fRecord) pView->StartMouseThread(*this);
  try {
    if (fVolumeSet) {
      ChangeVolume(0);
    } else {
      ULONG ulDevice = GetVolume();
      if (ulDevice <= 100) {
        ulVolume = ulDevice;
        ChangeVolume(0);
      }
    }
  } catch (CString& str) {
    ShowMessage(PanelMessage::Text, str.Text());
  }
  if (dDuration != -1.0)
    wav.qwEndPos = TimeToBytes(dDuration, ulSamplesPerSec, ulFrameBytes);
  CDart::Start();
  if (fPauseOnStart) {
    SetPause(1);
    ShowStartPosition();
  }
}

// Paused from the start, no buffer draws the position fields: they are
// drawn here, at the position the run starts from.
void CRecord::ShowStartPosition() {
  YM_GUARD("CRecord::ShowStartPosition");
  if (!fRecord) {
    CPosLock lock(hmtxPos);
    ullBytes = wav.GetBytePos();
  }
  Status();
}

ULONG CRecord::Run(double dEndTime) {
  YM_GUARD("CRecord::Run");
  // A run that ended before it got here (Esc or a signal during the start,
  // a very short recording) still reports how it ended.
  if (fEnded) return ulResult;
  if (!fRecord) ViewSpeed(fReal, dSpeed);

  if (opt.fDebug && !fRecord) RunDebugPlayback();

  if (dEndTime == -1.0) {
    // Everyone who ends the run sets fEnded before posting hevStop; a post
    // without it (a timer left from the start time) is waited past.
    ResetIfPosted(hevStop);
    while (!fEnded) {
      DosWaitEventSem(hevStop, SEM_INDEFINITE_WAIT);
      ResetIfPosted(hevStop);
    }
  } else {
    WaitClock(dEndTime, "record to time");
    if (!opt.LowPriority()) DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0);
    WaitUntil(dEndTime);
    EndOfStream();
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  }

  fEnded = 1;
  wav.CancelPipe();
  if (fShowLevel) Show(PanelPart::MeterCleared);
  if (fRecord) DrainRing();
  if (!IsHeld()) Close();  // a held stream goes on with the next file
  StatusFinal();
  return ulResult;
}

void CRecord::DeviceLost(PCSZ pszReason) {
  YM_GUARD("CRecord::DeviceLost");
  ReportRunError(CString("%s", pszReason));
  EndOfStream();
}

void CRecord::StreamHeld() {
  YM_GUARD("CRecord::StreamHeld");
  fEnded = 1;
  // Not waited for here: the stream plays on, and this thread is to serve
  // it; the exit routine waits for the keyboard thread's end.
  if (tidKey) YmKillThread(tidKey, 0);
  DosPostEventSem(hevStop);
}

void CRecord::EndOfStream() {
  YM_GUARD("CRecord::EndOfStream");
  fEnded = 1;
  ringBuffer.Flush();
  Close();
  if (tidKey) YmKillThread(tidKey, KEY_KILL_MS);
  DosPostEventSem(hevStop);
}
