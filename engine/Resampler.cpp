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
//          taken at once are averaged) and linear output ramps from it
//          toward the next source frame; 8-bit output holds the base.
// One template serves every width: bytes, signed 16, 24 (packed) and 32-bit
// integers with 64-bit integer arithmetic per sample, and 32 and 64-bit
// floats with double arithmetic. The cursor never leaves the window: a
// frame it cannot reach plays as silence.
#include "Resampler.h"

#include <cstring>

#include "SpeedDivisors.h"
#include "Trap.h"

namespace {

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

// Sample traits: how a sample is read from its bytes and written back, the
// type the interpolation state keeps it in, and where that state lives.
// 8-bit data is held; the linear forms of 16, 24 and 32 bits and the floats
// are interpolated, each in its own width.
template <class Acc>
struct CStateOf;
template <>
struct CStateOf<LONGLONG> {
  static LONGLONG* Base(ResampleState& st) { return st.allBase; }
  static LONGLONG* Slope(ResampleState& st) { return st.allSlope; }
};
template <>
struct CStateOf<double> {
  static double* Base(ResampleState& st) { return st.adBase; }
  static double* Slope(ResampleState& st) { return st.adSlope; }
};

// A sample held in its bytes as a Raw value (unaligned).
template <class Raw>
struct CRawBytes {
  static Raw Get(const BYTE* pb) {
    Raw v;
    std::memcpy(&v, pb, sizeof v);
    return v;
  }
  static void Put(BYTE* pb, Raw v) { std::memcpy(pb, &v, sizeof v); }
};

template <class Raw, LONGLONG llMin, LONGLONG llMax>
struct CIntSample : CStateOf<LONGLONG> {
  typedef LONGLONG Acc;
  static const ULONG cb = sizeof(Raw);
  static const bool fInterpolate = true;
  static Acc Load(const BYTE* pb) { return CRawBytes<Raw>::Get(pb); }
  static void Store(BYTE* pb, Acc a) {
    CRawBytes<Raw>::Put(pb, static_cast<Raw>(a < llMin ? llMin : a > llMax ? llMax : a));
  }
  static SHORT Trace(Acc a) { return static_cast<SHORT>(a >> (8 * (sizeof(Raw) - 2))); }
};
typedef CIntSample<SHORT, -32768, 32767> CSample16;
typedef CIntSample<LONG, -2147483647LL - 1, 2147483647LL> CSample32;

// Packed 3-byte little-endian samples.
struct CSample24 : CStateOf<LONGLONG> {
  typedef LONGLONG Acc;
  static const ULONG cb = 3;
  static const bool fInterpolate = true;
  static Acc Load(const BYTE* pb) {
    return static_cast<LONG>(static_cast<ULONG>(pb[0]) << 8 | static_cast<ULONG>(pb[1]) << 16 |
                             static_cast<ULONG>(pb[2]) << 24) >> 8;
  }
  static void Store(BYTE* pb, Acc a) {
    const LONG v = static_cast<LONG>(a < -8388608 ? -8388608 : a > 8388607 ? 8388607 : a);
    pb[0] = static_cast<BYTE>(v);
    pb[1] = static_cast<BYTE>(v >> 8);
    pb[2] = static_cast<BYTE>(v >> 16);
  }
  static SHORT Trace(Acc a) { return static_cast<SHORT>(a >> 8); }
};

template <class Raw>
struct CFloatSample : CStateOf<double> {
  typedef double Acc;
  static const ULONG cb = sizeof(Raw);
  static const bool fInterpolate = true;
  static Acc Load(const BYTE* pb) { return CRawBytes<Raw>::Get(pb); }
  static void Store(BYTE* pb, Acc a) { CRawBytes<Raw>::Put(pb, static_cast<Raw>(a)); }
  static SHORT Trace(Acc a) {
    const double d = a * 32767.0;
    return static_cast<SHORT>(d < -32768.0 ? -32768.0 : d > 32767.0 ? 32767.0 : d);
  }
};
typedef CFloatSample<float> CSampleFloat;
typedef CFloatSample<double> CSampleDouble;

struct CSample8 : CStateOf<LONGLONG> {
  typedef LONGLONG Acc;
  static const ULONG cb = 1;
  static const bool fInterpolate = false;
  static Acc Load(const BYTE* pb) { return *pb; }
  static void Store(BYTE* pb, Acc a) { *pb = static_cast<BYTE>(a); }
  static SHORT Trace(Acc a) { return static_cast<SHORT>(a); }
};

// The "/osz" readout counts 16-bit samples for 16 bits and wider, bytes for
// 8-bit data.
template <class S>
ULONG ReadoutDivisor() { return S::cb == 1 ? 1 : 2; }

template <class S>
class CResampler {
  typedef typename S::Acc Acc;

 public:
  CResampler(const ResampleInput& input, ResampleState& state)
      : in(input),
        st(state),
        ulChannels(input.ulChannels),
        cbFrame(input.ulChannels * S::cb),
        pSource(input.pSource),
        pOutput(input.pOut),
        aBase(S::Base(state)),
        aSlope(S::Slope(state)),
        cFrames(0),
        cOutFrames(0),
        ulFrameNumber(input.ulFrame + 1),
        cbOutput(input.cbOut),
        cbWritten(0),
        lCursor(0),
        fBack(input.fBackward != 0) {
    if (cbFrame == 0 || ulChannels > YM_RESAMPLE_MAX_CHANNELS) return;
    cFrames = input.cbSource / cbFrame;
    cOutFrames = input.cbOut / cbFrame;
    lCursor = fBack ? LONG(cFrames) - 1 : 0;
  }

  ResampleReadout Run() {
    if (cFrames == 0 || !pSource) {
      cbWritten = 0;
    } else if (!in.fReal) {
      Block();
    } else if (in.dSpeed >= 1.0) {
      Faster();
    } else {
      Slower();
    }
    // What no whole frame or sample filled stays silent.
    if (cbWritten < cbOutput) std::memset(pOutput + cbWritten, in.ucSilence, cbOutput - cbWritten);
    return Readout();
  }

 private:
  bool InWindow(LONG lFrame) const { return lFrame >= 0 && ULONG(lFrame) < cFrames; }
  const BYTE* Frame(LONG lFrame) const { return pSource + ULONG(lFrame) * cbFrame; }
  LONG Step() const { return fBack ? -1 : 1; }

  // Block mode: sample by sample through the window, wrapping at its ends.
  void Block() {
    ULONG cSamples = cbOutput / S::cb;
    ULONG cWindow = cFrames * ulChannels;
    if (!fBack) {
      ULONG ulDone = 0;
      while (ulDone < cSamples) {
        ULONG c = cWindow < cSamples - ulDone ? cWindow : cSamples - ulDone;
        std::memcpy(pOutput + ulDone * S::cb, pSource, c * S::cb);
        ulDone += c;
      }
      lCursor = LONG(cSamples % cWindow) / LONG(ulChannels);
      cbWritten = cSamples * S::cb;
    } else {
      // Whole frames in reverse order (a sample order reversal would swap
      // the channels), wrapping to the last frame below the first.
      LONG lFrame = LONG(cFrames) - 1;
      PBYTE p = pOutput;
      for (ULONG i = 0; i < cOutFrames; i++, p += cbFrame) {
        std::memcpy(p, Frame(lFrame), cbFrame);
        if (--lFrame < 0) lFrame = LONG(cFrames) - 1;
      }
      lCursor = lFrame;
      cbWritten = cOutFrames * cbFrame;
    }
  }

  // Real mode at speed 1 and above: copy a frame, skip the step and the
  // divisors' extra frames.
  void Faster() {
    CDivisors div(in.paulDiv, ulFrameNumber);
    LONG lStep = LONG(in.ulSpeedStep) * Step();
    PBYTE p = pOutput;
    for (ULONG i = 0; i < cOutFrames; i++, p += cbFrame) {
      if (InWindow(lCursor))
        std::memcpy(p, Frame(lCursor), cbFrame);
      else
        std::memset(p, in.ucSilence, cbFrame);
      lCursor += lStep;
      for (ULONG k = 0; k < div.c; k++)
        if (div.aRem[k] == 0) lCursor += Step();
      div.Advance();
    }
    cbWritten = cOutFrames * cbFrame;
  }

  // Whether a further frame taken at the same output frame is averaged with
  // the base (linear data) or replaces it (8-bit A-law and mu-law).
  bool AverageTakes() const { return S::fInterpolate || in.fAverageBytes; }

  // Real mode below speed 1: base frames taken at the divisors' output frame
  // numbers, linear output ramping toward the next source frame. The state
  // lives in locals while the loop runs: the output is written as bytes,
  // which the compiler must otherwise assume to overwrite it.
  void Slower() {
    CDivisors div(in.paulDiv, ulFrameNumber);
    const bool fAverage = AverageTakes();
    SHORT* const pTrace = in.pTrace;
    const ULONG cTrace = in.pTrace ? in.cTrace : 0;
    const ULONG cCh = ulChannels, cbF = cbFrame, cWindow = cFrames, cOut = cOutFrames;
    const BYTE* const pSrc = pSource;
    const LONG lStep = Step();
    Acc aB[YM_RESAMPLE_MAX_CHANNELS], aS[YM_RESAMPLE_MAX_CHANNELS];
    for (ULONG c = 0; c < cCh; c++) {
      aB[c] = aBase[c];
      aS[c] = aSlope[c];
    }
    ULONG ulInterp = st.ulInterp;
    LONG lCur = lCursor;
    PBYTE p = pOutput;
    for (ULONG i = 0; i < cOut; i++, p += cbF) {
      if (!S::fInterpolate || ulInterp == 0) {
        for (ULONG c = 0; c < cCh; c++) S::Store(p + c * S::cb, aB[c]);
      } else {
        const Acc aInterp = Acc(ulInterp);
        for (ULONG c = 0; c < cCh; c++) S::Store(p + c * S::cb, aB[c] + aS[c] * aInterp);
      }
      if (pTrace && i < cTrace) pTrace[i] = S::Trace(aB[0]);
      ulInterp++;

      ULONG cTaken = 0;
      for (ULONG k = 0; k < div.c && lCur >= 0 && ULONG(lCur) < cWindow; k++) {
        if (div.aRem[k] != 0) continue;
        const BYTE* pFrame = pSrc + ULONG(lCur) * cbF;
        for (ULONG c = 0; c < cCh; c++) {
          const Acc a = S::Load(pFrame + c * S::cb);
          aB[c] = cTaken == 0 || !fAverage ? a : (a + aB[c]) / 2;
        }
        cTaken++;
        lCur += lStep;
      }
      if (cTaken) {
        NewSegment(div, lCur, aB, aS);
        ulInterp = 0;
      }
      div.Advance();
    }
    for (ULONG c = 0; c < cCh; c++) {
      aBase[c] = aB[c];
      aSlope[c] = aS[c];
    }
    st.ulInterp = ulInterp;
    lCursor = lCur;
    cbWritten = cOutFrames * cbFrame;
  }

  // A base was taken: the segment runs to the next take, the slope leads to
  // the frame at the cursor lCur.
  void NewSegment(const CDivisors& div, LONG lCur, const Acc* aB, Acc* aS) {
    if (div.c < 2)
      st.ulSegment = div.ad[0];
    else {
      ULONG ul0 = div.ad[0] - div.aRem[0];
      ULONG ul1 = div.ad[1] - div.aRem[1];
      st.ulSegment = ul0 < ul1 ? ul0 : ul1;
    }
    const BYTE* pNext = InWindow(lCur) ? Frame(lCur) : nullptr;
    const Acc aSegment = Acc(st.ulSegment);
    for (ULONG c = 0; c < ulChannels; c++)
      aS[c] = st.ulSegment && pNext ? (S::Load(pNext + c * S::cb) - aB[c]) / aSegment : Acc(0);
  }

  // "/osz": output samples left unwritten and source samples left before the
  // cursor's end of the window (bytes for 8-bit data).
  ResampleReadout Readout() const {
    LONG cbOutLeft = LONG(cbOutput - cbWritten);
    LONG lFramesLeft = fBack ? lCursor + 1 : LONG(cFrames) - lCursor;
    if (lFramesLeft < 0) lFramesLeft = 0;
    LONG cbSourceLeft = lFramesLeft * LONG(cbFrame);
    const LONG lDiv = LONG(ReadoutDivisor<S>());
    ResampleReadout ro;
    ro.fConverted = true;
    ro.lOutLeft = cbOutLeft / lDiv;
    ro.lSourceLeft = cbSourceLeft / lDiv;
    return ro;
  }

  const ResampleInput& in;
  ResampleState& st;
  const ULONG ulChannels;
  const ULONG cbFrame;
  const BYTE* pSource;
  PBYTE pOutput;
  Acc* aBase;           // the interpolation state of this width
  Acc* aSlope;
  ULONG cFrames;        // whole frames in the source window
  ULONG cOutFrames;     // whole frames of output
  ULONG ulFrameNumber;  // number of the first output frame
  ULONG cbOutput;
  ULONG cbWritten;      // output bytes that samples filled
  LONG lCursor;         // source frame
  const bool fBack;
};

template <class S>
ResampleReadout RunResampler(const ResampleInput& in, ResampleState& st) {
  return CResampler<S>(in, st).Run();
}

}  // namespace

ResampleReadout ResampleBuffer(ResampleForm form, const ResampleInput& in, ResampleState& st) {
  YM_GUARD("ResampleBuffer");
  switch (form) {
    case ResampleForm::Bytes: return RunResampler<CSample8>(in, st);
    case ResampleForm::Int16: return RunResampler<CSample16>(in, st);
    case ResampleForm::Int24: return RunResampler<CSample24>(in, st);
    case ResampleForm::Int32: return RunResampler<CSample32>(in, st);
    case ResampleForm::Float32: return RunResampler<CSampleFloat>(in, st);
    case ResampleForm::Float64: return RunResampler<CSampleDouble>(in, st);
  }
  std::memset(in.pOut, in.ucSilence, in.cbOut);  // not a form: silence
  return ResampleReadout();
}
