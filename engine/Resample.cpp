// CRecord::Resample: the play path's resampler fed from the recorder/player's
// source window, speed and interpolation state, in the form of the file's
// format.
#include <cstring>

#include "Record.h"
#include "Resampler.h"
#include "Trap.h"
#include "WavHeader.h"

namespace {

// The resampler's input for the first cbSource bytes of the work buffer.
ResampleInput InputOf(CRecord& r, ULONG ulFrame, PVOID pOut, ULONG cbSource, ULONG cbOut) {
  YM_GUARD("InputOf");
  ResampleInput in;
  in.pSource = r.memWork.Data();
  in.cbSource = cbSource < r.memWork.Length() ? cbSource : r.memWork.Length();
  in.pOut = static_cast<PBYTE>(pOut);
  in.cbOut = cbOut;
  in.ulFrame = ulFrame;
  in.ulChannels = r.ulChannels;
  in.fReal = r.fReal;
  in.dSpeed = r.dSpeed;
  in.ulSpeedStep = r.ulSpeedStep;
  in.paulDiv = r.aulDiv;
  in.fBackward = r.fBackward;
  in.ucSilence = r.ucSilence;
  in.fAverageBytes =
      r.wav.Coding() == SampleCoding::Unsigned8 || r.wav.header.usFormatTag == WAVE_FORMAT_PCM;
  if (r.hfGraph) {
    in.pTrace = reinterpret_cast<SHORT*>(r.memGraph.Data());
    in.cTrace = r.memGraph.Length() / sizeof(SHORT);
  }
  return in;
}

}  // namespace

ResampleReadout CRecord::Resample(ULONG ulFrame, PVOID pOut, ULONG cbSource, ULONG cbOut) {
  YM_GUARD("CRecord::Resample");
  const SampleCoding coding = wav.Coding();
  const ULONG ulBits = wav.header.usBitsPerSample;
  ResampleForm form;
  if (ulBits == 8 && coding != SampleCoding::None)
    form = ResampleForm::Bytes;
  else if (coding == SampleCoding::SignedLE && ulBits == 16)
    form = ResampleForm::Int16;
  else if (coding == SampleCoding::SignedLE && ulBits == 24)
    form = ResampleForm::Int24;
  else if (coding == SampleCoding::SignedLE && ulBits == 32)
    form = ResampleForm::Int32;
  else if (coding == SampleCoding::FloatLE && ulBits == 32)
    form = ResampleForm::Float32;
  else if (coding == SampleCoding::FloatLE && ulBits == 64)
    form = ResampleForm::Float64;
  else {
    std::memset(pOut, ucSilence, cbOut);  // a format that does not play
    return ResampleReadout();
  }
  return ResampleBuffer(form, InputOf(*this, ulFrame, pOut, cbSource, cbOut), resample);
}
