// The band-limited ("high") speed mode of the play path: the source, in
// playing order (forwards, or frames reversed when playing backwards), runs
// through one streaming resampler whose filter history goes on from buffer
// to buffer, across speed changes, seeks and turns, so that none of them
// leaves a seam. Every speed, speed 1 too, goes through it while the mode
// is on. Samples of every width that plays are converted to floats and back.
#pragma once

#include <vector>

#include "BandResampler.h"
#include "WavHeader.h"
#include "os2def.h"

// The sample forms the high mode converts.
enum class HighForm : UCHAR {
  None,  // does not play: silence
  Unsigned8,
  MuLaw,
  ALaw,
  Int16,
  Int24,
  Int32,
  Float32,
  Float64,
};

// The form of a coding and sample width.
HighForm HighFormOf(SampleCoding coding, ULONG ulBits);

// Bytes of one sample of the form (0 for None).
ULONG HighFormBytes(HighForm form);

// cSamples samples of form at pb as floats (full scale 1.0), and back
// (rounded and clipped to the form's range).
void SamplesToFloat(HighForm form, const BYTE* pb, ULONG cSamples, float* pf);
void FloatToSamples(HighForm form, const float* pf, ULONG cSamples, BYTE* pb);

class CHighQuality {
 public:
  // Source frames read from the file at a time.
  static const ULONG CHUNK_FRAMES = 4096;

  // Prepares the resampler and its buffers for cOutFrames output frames a
  // fill, at speed dSpeed. Allocates: never on the audio thread. False when
  // the resampler cannot be had.
  bool Open(HighForm form, ULONG ulChannels, ULONG cOutFrames, double dSpeed);
  bool IsOpen() const { return rs.IsOpen(); }
  HighForm Form() const { return form; }
  ULONG Channels() const { return ulChannels; }
  ULONG OutFrames() const { return cOutFrames; }

  // The speed from now on, reached over cSlewFrames output frames.
  void SetSpeed(double dSpeed, ULONG cSlewFrames);
  double Speed() const { return dSpeed; }

  // The input buffer for cFrames source frames (at most CHUNK_FRAMES): raw
  // bytes and their floats.
  PBYTE Raw() { return vbRaw.data(); }
  float* In() { return vfIn.data(); }
  float* Out() { return vfOut.data(); }

  // Resamples cIn frames at In() into Out() from output frame *pcMade on,
  // until cLimit (at most OutFrames) are made or the input is used; returns
  // the frames used.
  ULONG Convert(ULONG cIn, ULONG* pcMade, ULONG cLimit);

 private:
  CBandResampler rs;
  HighForm form = HighForm::None;
  ULONG ulChannels = 0;
  ULONG cOutFrames = 0;
  double dSpeed = 1.0;
  std::vector<BYTE> vbRaw;
  std::vector<float> vfIn;
  std::vector<float> vfOut;
};
