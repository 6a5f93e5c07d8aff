// The recorder/player: construction, destruction and the exit routine.
#include "Record.h"

#include "HighQuality.h"

#include "RecordSignal.h"
#include "Thread.h"
#include "Trap.h"

namespace {

const ULONG RING_MB_BYTES = 1048576;
const ULONG EXIT_POLL_MS = 100;
const LONG THREAD_KILL_MS = 1000;
const USHORT CODE_PAGE_PANEL = 437;

}  // namespace

CRecord::CRecord(const CRunOptions& options, PCSZ pszName, UCHAR ucMode, ULONG fLevel,
                 ULONG ulNoiseLevel, ULONG ulTrail, ULONG ulChannelCount, ULONG ulRingMB)
    : CDart(options.fDebug),
      opt(options),
      ulIntegrityA(0),
      ulIntegrityB(0),
      aulCodePages(),
      ulBitsPerSample(0),
      ulSamplesPerSec(0),
      ulChannels(0),
      ulFrameBytes(0),
      ucOpenMode(0),
      pszFileName(nullptr),
      ulFileNumber(0),
      ucSilence(0),
      hMouse(0),
      fPaused(0),
      ulVolume(100),
      ulMasterVolume(100),
      fVolumeSet(0),
      pszRexx(nullptr),
      hPipe(0),
      szPipeName(),
      tidRexx(0),
      tidConnect(0),
      szPipePath(),
      hfGraph(0),
      ulGraphAction(0),
      resample(),
      tidBuffer(0),
      tidKey(0),
      tidClock(0),
      tidMouse(0),
      hevStop(0),
      fNewFile(0),
      aulDiv(),
      ulSpeedStep(1),
      dSpeed(1.0),
      fReal(1),
      fHighQuality(0),
      fBackward(0),
      ullFrames(0),
      hmtxPos(0),
      hevClockTick(0),
      aulLevel(),
      ulPeakHold(0),
      fRecord(0),
      fSignal(0),
      ulFullScale(32767),
      fShowLevel(0),
      ulNoise(0),
      ulTrailMs(0),
      ulTrailBytes(0),
      ulTrailLeft(1),
      fStdout(0),
      fEnded(0),
      fGiveUp(0),
      fScreenSeen(1),
      ulDrive(YM_RECORD_NO_DRIVE),
      szOutName(),
      ulResult(0),
      fInteractive(0),
      ulMixBufSize(0),
      ullBytes(0),
      qwPausedPos(0),
      fPausedPosSet(0),
      heardLog(2 * YM_DART_MAX_BUFFERS),
      pView(&NullRecordView()) {
  YM_GUARD("CRecord::CRecord");
  ulBufferCount = ucMode != YM_OPEN_PLAY ? 32 : opt.ulPlayBufferCount;
  ringBuffer.Init();

  // Mouse reporting only while playing, the only time a click does
  // something: it would take the terminal's own text selection otherwise.
  if (ucMode == YM_OPEN_PLAY) {
    MouOpen(nullptr, &hMouse);
    if (hMouse) MouDrawPtr(hMouse);
  }

  pszFileName = pszName ? pszName : "";
  fStdout = pszFileName[0] == 0;
  ucOpenMode = ucMode;
  ulChannels = ulChannelCount;
  fRecord = ucMode != YM_OPEN_PLAY;
  // A ring of 4096 MB or more does not fit the ring's 32-bit size: it gets
  // no block, and the run stage refuses to record.
  if (fRecord && ulRingMB < YM_RECORD_RING_MB_LIMIT) ringBuffer.SetSize(ulRingMB * RING_MB_BYTES);

  ulIntegrityA = YM_RECORD_INTEGRITY;
  ulIntegrityB = YM_RECORD_INTEGRITY;

  if (!opt.fNoCodePage) {
    ULONG cCodePages = 0;
    DosQueryCp(sizeof aulCodePages, aulCodePages, &cCodePages);
    VioSetCp(0, CODE_PAGE_PANEL, 0);
  }

  fShowLevel = fLevel;
  ulNoise = ulNoiseLevel;
  ulTrailMs = ulTrail;

  YmAddThreadCleanup(RecordExit, reinterpret_cast<ULONG_PTR>(this), 0);

  DosCreateEventSem(nullptr, &hevStop, DC_SEM_SHARED, FALSE);
  DosCreateEventSem(nullptr, &hevClockTick, 0, FALSE);
  DosCreateEventSem(nullptr, &hevPanel, 0, FALSE);
  DosCreateMutexSem(nullptr, &hmtxPos, 0, FALSE);

  SetInterruptTarget(this);
}

CRecord::~CRecord() noexcept(false) {
  YM_GUARD("CRecord::~CRecord");
  if (hMouse) MouClose(hMouse);
  hMouse = 0;
  YmRemoveThreadCleanup(RecordExit, reinterpret_cast<ULONG_PTR>(this), 0);
  RecordExit(0, reinterpret_cast<ULONG_PTR>(this), 0);
}

void CRecord::WaitForWriter(ULONG ulTimeout) {
  YM_GUARD("CRecord::WaitForWriter");
  const TID tid = tidBuffer;
  if (tid == 0) return;
  // 309: it has ended (its ID is cleared just before) or is not known.
  const APIRET rc = DosWaitThreadTimed(tid, ulTimeout);
  if (rc != NO_ERROR && rc != ERROR_THREAD_NOT_TERMINATED && tidBuffer == tid) DosSleep(ulTimeout);
}

void CRecord::RecordExit(ULONG fFlag, ULONG_PTR ulObject, ULONG_PTR ulValue) {
  YM_GUARD("CRecord::RecordExit");
  (void)fFlag;
  (void)ulValue;
  CRecord* pRecord = reinterpret_cast<CRecord*>(ulObject);
  if (!pRecord || pRecord->ulIntegrityA != pRecord->ulIntegrityB) return;
  pRecord->ulIntegrityB = ~pRecord->ulIntegrityA;  // a second call does nothing

  ClearInterruptTarget(pRecord);
  // The writer ends once the run has ended and the ring is empty; a run
  // that never started (an error before Run) has not ended yet.
  pRecord->fEnded = 1;
  // Bounded: the drain gives up on an output that takes nothing, and the
  // writer's waits for room end every 100 ms.
  if (pRecord->fRecord) pRecord->DrainRing();
  pRecord->fGiveUp = 1;
  while (pRecord->tidBuffer != 0) pRecord->WaitForWriter(EXIT_POLL_MS);
  pRecord->Close();

  if (pRecord->tidClock) YmKillThread(pRecord->tidClock, THREAD_KILL_MS);
  if (pRecord->tidPanel) YmKillThread(pRecord->tidPanel, THREAD_KILL_MS);
  if (pRecord->tidKey) YmKillThread(pRecord->tidKey, THREAD_KILL_MS);
  // Several files play one after the other: the mouse thread of a file must
  // not outlive its player (the closed mouse ends its wait).
  if (pRecord->tidMouse) YmKillThread(pRecord->tidMouse, THREAD_KILL_MS);

  if (pRecord->hevStop) DosCloseEventSem(pRecord->hevStop);
  if (pRecord->hmtxPos) DosCloseMutexSem(pRecord->hmtxPos);
  if (pRecord->hevClockTick) DosCloseEventSem(pRecord->hevClockTick);
  if (pRecord->hevPanel) DosCloseEventSem(pRecord->hevPanel);
  pRecord->hevStop = 0;
  pRecord->hmtxPos = 0;
  pRecord->hevClockTick = 0;
  pRecord->hevPanel = 0;

  pRecord->RexxExit();
  if (!pRecord->opt.fNoCodePage) VioSetCp(0, 0, 0);
}
