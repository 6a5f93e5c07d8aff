// The speed resamplers of the play path: the first cbSource bytes of the work
// buffer (the source window) become cbOut bytes of output at the speed that
// ViewSpeed decomposed, forwards or backwards, in one of two modes:
//   block  the window is copied (forwards sample by sample, backwards frame
//          by frame) and wraps around: above speed 1 the rest of the block
//          is skipped, below it repeats;
//   real   every output frame comes from the source at the converted rate:
//          above 1 a frame is copied and the cursor moves by the step plus
//          one frame at every output frame number that a divisor divides;
//          below 1 a new base frame is taken at those frame numbers (several
//          taken at once are averaged) and 16-bit output ramps from it
//          toward the next source frame; 8-bit output holds the base.
// Resample16 works on signed 16-bit samples, Resample8 on bytes. Both use
// integer arithmetic only per sample. The cursor never leaves the window:
// a frame it cannot reach plays as silence.
#include <cstring>

#include "PanelLayout.h"
#include "ProcessSettings.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"
#include "WavHeader.h"

namespace {

const ULONG SPEED_DIVISORS = 4;

// The divisors in use: those before the first 0, at most four.
struct CDivisors {
  ULONG c = 0;
  ULONG ad[SPEED_DIVISORS] = {};
  ULONG aRem[SPEED_DIVISORS] = {};  // output frame number modulo each divisor

  CDivisors(const ULONG* aulDiv, ULONG ulFrame) {
    while (c < SPEED_DIVISORS && aulDiv[c]) {
      ad[c] = aulDiv[c];
      aRem[c] = ulFrame % aulDiv[c];
      c++;
    }
  }
  // Next output frame number.
  void Advance() {
    for (ULONG k = 0; k < c; k++)
      if (++aRem[k] == ad[k]) aRem[k] = 0;
  }
};

// Sample traits: 16-bit signed samples are interpolated, bytes are held.
struct CSample16 {
  typedef SHORT T;
  static const bool fInterpolate = true;
  static const ULONG ulReadoutDivisor = 2;
};
struct CSample8 {
  typedef UCHAR T;
  static const bool fInterpolate = false;
  static const ULONG ulReadoutDivisor = 1;
};

LONG Clamp16(LONG l) { return l < -32768 ? -32768 : l > 32767 ? 32767 : l; }

template <class S>
class CResampler {
  typedef typename S::T T;

 public:
  CResampler(CRecord& rec, ULONG ulFrame, PVOID pOut, ULONG cbSource, ULONG cbOut)
      : r(rec),
        ulChannels(rec.ulChannels),
        pSource(reinterpret_cast<const T*>(rec.memWork.Data())),
        pOutput(static_cast<T*>(pOut)),
        cFrames(0),
        cOutFrames(0),
        ulFrameNumber(ulFrame + 1),
        cbOutput(cbOut),
        cbWritten(0),
        lCursor(0),
        fBack(rec.fBackward != 0) {
    ULONG cbFrame = ulChannels * sizeof(T);
    if (cbFrame == 0 || ulChannels > YM_RECORD_MAX_CHANNELS) return;
    if (cbSource > rec.memWork.Length()) cbSource = rec.memWork.Length();
    cFrames = cbSource / cbFrame;
    cOutFrames = cbOut / cbFrame;
    lCursor = fBack ? LONG(cFrames) - 1 : 0;
  }

  void Run() {
    if (cFrames == 0 || !pSource) {
      cbWritten = 0;
    } else if (!r.fReal) {
      Block();
    } else if (r.dSpeed >= 1.0) {
      Faster();
    } else {
      Slower();
    }
    // What no whole frame or sample filled stays silent.
    if (cbWritten < cbOutput)
      std::memset(reinterpret_cast<PBYTE>(pOutput) + cbWritten, r.ucSilence, cbOutput - cbWritten);
    if (fOsz) Readout();
  }

 private:
  bool InWindow(LONG lFrame) const { return lFrame >= 0 && ULONG(lFrame) < cFrames; }
  const T* Frame(LONG lFrame) const { return pSource + ULONG(lFrame) * ulChannels; }
  LONG Step() const { return fBack ? -1 : 1; }

  // Block mode: sample by sample through the window, wrapping at its ends.
  void Block() {
    ULONG cSamples = cbOutput / sizeof(T);
    ULONG cWindow = cFrames * ulChannels;
    T* p = pOutput;
    if (!fBack) {
      ULONG ulDone = 0;
      while (ulDone < cSamples) {
        ULONG c = cWindow < cSamples - ulDone ? cWindow : cSamples - ulDone;
        std::memcpy(p + ulDone, pSource, c * sizeof(T));
        ulDone += c;
      }
      lCursor = LONG(cSamples % cWindow) / LONG(ulChannels);
      cbWritten = cSamples * sizeof(T);
    } else {
      // Whole frames in reverse order (a sample order reversal would swap
      // the channels), wrapping to the last frame below the first.
      LONG lFrame = LONG(cFrames) - 1;
      for (ULONG i = 0; i < cOutFrames; i++, p += ulChannels) {
        std::memcpy(p, Frame(lFrame), ulChannels * sizeof(T));
        if (--lFrame < 0) lFrame = LONG(cFrames) - 1;
      }
      lCursor = lFrame;
      cbWritten = cOutFrames * ulChannels * sizeof(T);
    }
  }

  // Real mode at speed 1 and above: copy a frame, skip the step and the
  // divisors' extra frames.
  void Faster() {
    CDivisors div(r.aulDiv, ulFrameNumber);
    LONG lStep = LONG(r.ulSpeedStep) * Step();
    T* p = pOutput;
    for (ULONG i = 0; i < cOutFrames; i++, p += ulChannels) {
      if (InWindow(lCursor))
        std::memcpy(p, Frame(lCursor), ulChannels * sizeof(T));
      else
        std::memset(p, r.ucSilence, ulChannels * sizeof(T));
      lCursor += lStep;
      for (ULONG k = 0; k < div.c; k++)
        if (div.aRem[k] == 0) lCursor += Step();
      div.Advance();
    }
    cbWritten = cOutFrames * ulChannels * sizeof(T);
  }

  // Whether a further frame taken at the same output frame is averaged with
  // the base (16-bit, 8-bit PCM) or replaces it (8-bit A-law and mu-law).
  bool AverageTakes() const {
    return S::fInterpolate || r.wav.header.usFormatTag == WAVE_FORMAT_PCM;
  }

  // Real mode below speed 1: base frames taken at the divisors' output frame
  // numbers, 16-bit output ramping toward the next source frame.
  void Slower() {
    CDivisors div(r.aulDiv, ulFrameNumber);
    const bool fAverage = AverageTakes();
    SHORT* pTrace = r.hfGraph ? reinterpret_cast<SHORT*>(r.memGraph.Data()) : nullptr;
    ULONG cTrace = r.hfGraph ? r.memGraph.Length() / sizeof(SHORT) : 0;
    T* p = pOutput;
    for (ULONG i = 0; i < cOutFrames; i++, p += ulChannels) {
      for (ULONG c = 0; c < ulChannels; c++) {
        if (!S::fInterpolate)
          p[c] = static_cast<T>(r.asBase[c]);
        else if (r.ulInterp == 0)
          p[c] = static_cast<T>(r.asBase[c]);
        else
          p[c] = static_cast<T>(Clamp16(r.asBase[c] + r.alSlope[c] * LONG(r.ulInterp)));
      }
      if (pTrace && i < cTrace) pTrace[i] = r.asBase[0];
      r.ulInterp++;

      ULONG cTaken = 0;
      for (ULONG k = 0; k < div.c && InWindow(lCursor); k++) {
        if (div.aRem[k] != 0) continue;
        const T* pFrame = Frame(lCursor);
        for (ULONG c = 0; c < ulChannels; c++) {
          if (cTaken == 0 || !fAverage)
            r.asBase[c] = static_cast<SHORT>(pFrame[c]);
          else
            r.asBase[c] = static_cast<SHORT>((LONG(pFrame[c]) + r.asBase[c]) / 2);
        }
        cTaken++;
        lCursor += Step();
      }
      if (cTaken) NewSegment(div);
      div.Advance();
    }
    cbWritten = cOutFrames * ulChannels * sizeof(T);
  }

  // A base was taken: the segment runs to the next take, the slope leads to
  // the frame at the cursor.
  void NewSegment(const CDivisors& div) {
    if (div.c < 2)
      r.ulSegment = div.ad[0];
    else {
      ULONG ul0 = div.ad[0] - div.aRem[0];
      ULONG ul1 = div.ad[1] - div.aRem[1];
      r.ulSegment = ul0 < ul1 ? ul0 : ul1;
    }
    r.ulInterp = 0;
    const T* pNext = InWindow(lCursor) ? Frame(lCursor) : nullptr;
    for (ULONG c = 0; c < ulChannels; c++)
      r.alSlope[c] = r.ulSegment && pNext ? (LONG(pNext[c]) - r.asBase[c]) / LONG(r.ulSegment) : 0;
  }

  // "/osz": output samples left unwritten and source samples left before the
  // cursor's end of the window (bytes for 8-bit data).
  void Readout() {
    LONG cbOutLeft = LONG(cbOutput - cbWritten);
    LONG lFramesLeft = fBack ? lCursor + 1 : LONG(cFrames) - lCursor;
    if (lFramesLeft < 0) lFramesLeft = 0;
    LONG cbSourceLeft = lFramesLeft * LONG(ulChannels * sizeof(T));
    YmVioWrtCharStr(r.usPanelRow + panel::ROW_VOLUMES, r.usPanelCol + panel::COL_RESAMPLER,
                    "% 3ld/% 3ld ", cbOutLeft / LONG(S::ulReadoutDivisor),
                    cbSourceLeft / LONG(S::ulReadoutDivisor));
  }

  CRecord& r;
  const ULONG ulChannels;
  const T* pSource;
  T* pOutput;
  ULONG cFrames;        // whole frames in the source window
  ULONG cOutFrames;     // whole frames of output
  ULONG ulFrameNumber;  // number of the first output frame
  ULONG cbOutput;
  ULONG cbWritten;      // output bytes that samples filled
  LONG lCursor;         // source frame
  const bool fBack;
};

}  // namespace

ULONG CRecord::Resample16(ULONG ulFrame, PVOID pOut, ULONG cbSource, ULONG cbOut) {
  YM_GUARD("CRecord::Resample16");
  CResampler<CSample16>(*this, ulFrame, pOut, cbSource, cbOut).Run();
  return cbOut;
}

ULONG CRecord::Resample8(ULONG ulFrame, PVOID pOut, ULONG cbSource, ULONG cbOut) {
  YM_GUARD("CRecord::Resample8");
  CResampler<CSample8>(*this, ulFrame, pOut, cbSource, cbOut).Run();
  return cbOut;
}
