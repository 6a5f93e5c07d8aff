// The play path: CRecord::ReadHandler fills one play buffer on the mixer's
// thread. At speed 1 it copies the file's data, forwards or backwards
// (frames in reverse order); at other speeds it reads the source that the
// output needs into the work buffer, two frames more that the next fill
// reads again, and lets a resampler convert it.
//
// End of the stream: the fill whose read reaches the window end still plays
// its bytes (padded with silence; at speed 1 forwards without the padding
// when the stream is to be held for the next file); the next fill, which
// finds nothing new to read, returns 0. Once the user has moved, sped or turned the playback
// (fInteractive) it never ends by itself: it goes on in silence.
#include <cstring>

#include "AudioPriority.h"
#include "GraphPipe.h"
#include "Record.h"
#include "SpeedDivisors.h"
#include "ThreadCleanup.h"
#include "Trap.h"

namespace {

const ULONG LAP_FRAMES = 2;  // frames that the next fill reads again
const ULONG FILL_PRIORITY_DELTA = 28;

// The play window's start; a window without a start begins at 0.
_qword WindowStart(const CRecord& r) {
  return r.wav.qwStartPos == qwAllOnes ? _qword(0u) : r.wav.qwStartPos;
}

void NoCleanup(ULONG, ULONG_PTR, ULONG_PTR) {}

// The filling thread keeps one cleanup registered for its whole life. The
// file object's scoped locks register and withdraw one for every read; a
// list's first entry and its last one go through the registry mutex, other
// entries touch only the thread's own list.
void KeepCleanupList() {
  static thread_local bool fKept = false;
  if (fKept) return;
  fKept = true;
  YmAddThreadCleanup(NoCleanup, 0, 0);
}

// The mixer thread fills at time-critical +28, unless the oscillator runs or
// a low-priority switch is set. Applied on every fill, but a thread that
// already runs at that priority is left alone. No guard (every fill; a fault
// shows under ReadHandler's), nor in FillSpeedOne.
void SetFillPriority(const CRecord& r) {
  if (r.wav.osc.Runs() || r.opt.fDebug || r.opt.fLowPriority) {
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  } else if (r.opt.fRecDebug) {
    if (r.tidKey) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, r.tidKey);
  } else {
    RaiseAudioThread(FILL_PRIORITY_DELTA);
  }
}

// Speed 1, backwards: the buffer that ends at the position (not before the
// window start) plays with its frames in reverse order, and the position
// moves to its start, so that consecutive fills play consecutive earlier
// buffers down to the window start. Any frame size; what no whole frame
// fills stays silent.
ULONG ReadBackward(CRecord& r, PBYTE pb, ULONG cb, ULONG ulAlign) {
  YM_GUARD("ReadBackward");
  if (r.memWork.Length() < cb) r.memWork.SetLength(cb);
  PBYTE pbWork = r.memWork.Data();
  const _qword qwEnd = r.wav.GetBytePos();
  const _qword qwWindowStart = WindowStart(r);
  const ULONG cbWhole = cb / ulAlign * ulAlign;
  _qword qwStart = qwEnd >= qwWindowStart + cbWhole ? qwEnd - cbWhole : qwWindowStart;
  r.wav.SetPos(qwStart);
  qwStart = r.wav.GetBytePos();
  const ULONG cbChunk = qwEnd > qwStart ? (qwEnd - qwStart).ulLo : 0;  // at most cb
  const ULONG cbRead = cbChunk ? r.wav.Read(pbWork, cbChunk) : 0;
  r.wav.SetPos(qwStart);
  const ULONG cFrames = cbRead / ulAlign;
  for (ULONG i = 0; i < cFrames; i++)
    std::memcpy(pb + (cFrames - 1 - i) * ulAlign, pbWork + i * ulAlign, ulAlign);
  if (cFrames * ulAlign < cb) std::memset(pb + cFrames * ulAlign, r.ucSilence, cb - cFrames * ulAlign);
  return cbRead;
}

// Speed 1: the file's data as it is (forwards) or reversed (backwards).
// Returns the bytes read from the file.
ULONG FillSpeedOne(CRecord& r, PBYTE pb, ULONG cb, ULONG ulAlign) {
  ULONG cbRead = 0;
  if (r.fBackward) {
    cbRead = ReadBackward(r, pb, cb, ulAlign);
  } else {
    cbRead = r.wav.Read(pb, cb);
    if (cbRead < cb) std::memset(pb + cbRead, r.ucSilence, cb - cbRead);
  }
  r.ullBytes = r.wav.GetBytePos();
  return cbRead;
}

// Source frames that cOut output frames consume from output frame ulFirst
// on: the step per frame and, for every divisor, the multiples of it among
// the frame numbers ulFirst + 1 .. ulFirst + cOut.
ULONG SourceFrames(const CRecord& r, ULONG ulFirst, ULONG cOut) {
  ULONGLONG ullFrames = ULONGLONG(cOut) * r.ulSpeedStep;
  for (ULONG k = 0; k < SPEED_DIVISORS && r.aulDiv[k]; k++) {
    ULONGLONG d = r.aulDiv[k];
    ullFrames += (ULONGLONG(ulFirst) + cOut) / d - ULONGLONG(ulFirst) / d;
  }
  return static_cast<ULONG>(ullFrames);
}

// Other speeds: reads the source into the work buffer, sets the position for
// the next fill and converts. Returns the bytes read from the file; *pfNew
// tells whether they held anything beyond the frames read again.
ULONG FillResampled(CRecord& r, PBYTE pb, ULONG cb, ULONG ulAlign, bool* pfNew) {
  YM_GUARD("FillResampled");
  const ULONG ulFirst = r.ullFrames.ulLo;  // numbers the output frames, wraps
  const ULONG cbLap = LAP_FRAMES * ulAlign;
  const ULONG cbSource = ulAlign * (SourceFrames(r, ulFirst, cb / ulAlign) + LAP_FRAMES);
  if (r.memWork.Length() < cbSource) r.memWork.SetLength(cbSource);
  PBYTE pbWork = r.memWork.Data();

  ULONG cbRead = 0;
  if (r.fBackward) {
    _qword qwPos = r.wav.GetBytePos();
    cbRead = r.wav.Read(pbWork, cbSource);
    _qword qwNew = qwPos >= _qword(cbRead) ? qwPos - cbRead : _qword(0u);
    if (qwNew > WindowStart(r)) qwNew += cbLap;
    r.wav.SetPos(qwNew);
    *pfNew = cbRead > 0;
  } else {
    cbRead = r.wav.Read(pbWork, cbSource);
    _qword qwPos = r.wav.GetBytePos();
    _qword qwNew = qwPos < _qword(ulAlign) || qwPos < _qword(cbLap) ? _qword(0u) : qwPos - cbLap;
    if (cbRead <= cbLap) std::memset(pbWork, r.ucSilence, cbSource);
    r.wav.SetPos(qwNew);
    *pfNew = cbRead > cbLap;
  }
  if (r.opt.fDebug || r.hfGraph) std::memset(pb, 0xFF, cb);
  if (cbRead < cbSource) std::memset(pbWork + cbRead, r.ucSilence, cbSource - cbRead);

  // Every format that plays is converted, up to YM_RECORD_MAX_CHANNELS
  // channels; more play silence at these speeds.
  if (r.ulChannels > YM_RECORD_MAX_CHANNELS) {
    std::memset(pb, r.ucSilence, cb);
  } else {
    const ResampleReadout readout = r.Resample(ulFirst, pb, cbSource, cb);
    if (r.opt.fOsz) r.StoreReadout(readout);
  }

  _qword qwNow = r.wav.GetBytePos();
  if (r.fBackward && qwNow == r.ullBytes) {
    // Nothing moved (a read at the window end): step back a whole source.
    r.wav.SetPos(r.ullBytes >= _qword(cbSource) ? r.ullBytes - cbSource : _qword(0u));
    qwNow = r.wav.GetBytePos();
  }
  r.ullBytes = qwNow;
  return cbRead;
}

}  // namespace

ULONG CRecord::ReadHandler(PVOID pBuffer, ULONG cbBuffer) {
  YM_GUARD("CRecord::ReadHandler");
  PBYTE pb = static_cast<PBYTE>(pBuffer);
  KeepCleanupList();
  DosRequestMutexSem(hmtxPos, SEM_INDEFINITE_WAIT);
  SetFillPriority(*this);

  ULONG ulAlign = wav.BlockAlign();
  if (ulAlign == 0) ulAlign = 1;
  if ((fBackward && wav.GetBytePos() <= WindowStart(*this)) || fPauseOnStart || dSpeed <= 0) {
    // Backwards into the window start, paused at the start, speed 0: the
    // run goes on in silence.
    std::memset(pb, ucSilence, cbBuffer);
    heardLog.Add(cbBuffer, wav.GetBytePos(), wav.GetBytePos());
    DosReleaseMutexSem(hmtxPos);
    return cbBuffer;
  }

  bool fNew = false;
  ULONG cbPlain = 0;  // speed 1 forwards: the bytes read
  const _qword qwFrom = wav.GetBytePos();
  if (HighReady()) {
    FillHigh(pb, cbBuffer, ulAlign, &fNew);
  } else if (dSpeed == 1.0) {
    const ULONG cbRead = FillSpeedOne(*this, pb, cbBuffer, ulAlign);
    fNew = cbRead > 0;
    if (!fBackward) cbPlain = cbRead;
  } else {
    FillResampled(*this, pb, cbBuffer, ulAlign, &fNew);
  }
  ULONG ulResult = fNew || fInteractive ? cbBuffer : 0;
  // The next file follows on this stream: the file's last bytes go without
  // the silence behind them.
  if (fHoldAtEnd && !fInteractive && cbPlain && cbPlain < cbBuffer) ulResult = cbPlain;
  heardLog.Add(ulResult, qwFrom, wav.GetBytePos());
  StorePosition();
  DosReleaseMutexSem(hmtxPos);

  StatusPaced(ulResult == 0);
  if (ulResult) {
    ullFrames += ulResult / ulAlign;
    if (fShowLevel) MeasureLevel(pb, ulResult);
    if (opt.fDebug && hfGraph) SendGraph(*this, pb, ulResult);
  }
  return ulResult;
}
