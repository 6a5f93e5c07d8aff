// One pass over the buffer, integer arithmetic only: 8-bit samples through a
// table of their magnitudes, wider ones read in place. 16-bit and 8-bit
// buffers first take a pass without the clip rule (a plain largest
// magnitude per channel, which the compiler can keep in vector registers);
// only a buffer that reaches full scale somewhere is measured again sample
// by sample with the rule.
#include "LevelPeaks.h"

#include <cstring>

#include "G711.h"
#include "Trap.h"

namespace {

enum : ULONG {
  TAG_PCM = 1,
  TAG_ALAW = 6,
  TAG_ALAW_MMPM = 0x102,
};

enum ByteCode : ULONG { BYTE_PCM, BYTE_MULAW, BYTE_ALAW };

struct ByteMagnitudes {
  ULONG aul[256];
};

ByteMagnitudes BuildByteMagnitudes(ByteCode code) {
  YM_GUARD("BuildByteMagnitudes");
  ByteMagnitudes table;
  for (ULONG ul = 0; ul < 256; ++ul) {
    const UCHAR uc = static_cast<UCHAR>(ul);
    LONG l = code == BYTE_PCM ? static_cast<LONG>(ul) - 128
             : code == BYTE_ALAW ? mmpm::ALawToLinear(uc)
                                 : mmpm::MuLawToLinear(uc);
    table.aul[ul] = static_cast<ULONG>(l < 0 ? -l : l);
  }
  return table;
}

const ULONG* ByteTable(ULONG ulFormatTag) {
  YM_GUARD("ByteTable");
  static const ByteMagnitudes pcm = BuildByteMagnitudes(BYTE_PCM);
  static const ByteMagnitudes mulaw = BuildByteMagnitudes(BYTE_MULAW);
  static const ByteMagnitudes alaw = BuildByteMagnitudes(BYTE_ALAW);
  if (ulFormatTag == TAG_PCM) return pcm.aul;
  if (ulFormatTag == TAG_ALAW || ulFormatTag == TAG_ALAW_MMPM) return alaw.aul;
  return mulaw.aul;
}

// |x| of a float sample on the 16-bit scale, limited to full scale; a
// value that is not a number counts as 0.
ULONG FloatMagnitude(const UCHAR* pb, ULONG cbSample) {
  double d = 0.0;
  if (cbSample == 8) {
    std::memcpy(&d, pb, sizeof d);
  } else if (cbSample == 4) {
    float f = 0.0f;
    std::memcpy(&f, pb, sizeof f);
    d = f;
  }
  if (d < 0) d = -d;
  if (!(d < 1.0)) return d >= 1.0 ? 32767u : 0u;
  return static_cast<ULONG>(d * 32767.0);
}

// |x| of the little-endian 16-bit sample at pb.
inline ULONG Magnitude16(const UCHAR* pb) {
  const LONG l = static_cast<SHORT>(pb[0] | (pb[1] << 8));
  return static_cast<ULONG>(l < 0 ? -l : l);
}

// The largest magnitude per measured channel (aulMax[c]) of cFrames frames
// of 16-bit samples; stereo and mono have loops of their own.
void LargestOf16(const UCHAR* pb, ULONG cFrames, ULONG cbFrame, ULONG cMeasured,
                 ULONG aulMax[LEVEL_CHANNELS_MAX]) {
  YM_GUARD("LargestOf16");
  ULONG ul0 = 0, ul1 = 0;
  if (cbFrame == 4 && cMeasured == 2) {
    for (ULONG f = 0; f < cFrames; ++f, pb += 4) {
      const ULONG a0 = Magnitude16(pb), a1 = Magnitude16(pb + 2);
      ul0 = a0 > ul0 ? a0 : ul0;
      ul1 = a1 > ul1 ? a1 : ul1;
    }
  } else if (cbFrame == 2) {
    for (ULONG f = 0; f < cFrames; ++f, pb += 2) {
      const ULONG a = Magnitude16(pb);
      ul0 = a > ul0 ? a : ul0;
    }
  } else {
    for (ULONG f = 0; f < cFrames; ++f, pb += cbFrame) {
      const ULONG a0 = Magnitude16(pb), a1 = cMeasured > 1 ? Magnitude16(pb + 2) : 0;
      ul0 = a0 > ul0 ? a0 : ul0;
      ul1 = a1 > ul1 ? a1 : ul1;
    }
  }
  aulMax[0] = ul0;
  aulMax[1] = ul1;
}

// The same for 8-bit samples through their magnitude table.
void LargestOf8(const UCHAR* pb, ULONG cFrames, ULONG cbFrame, ULONG cMeasured,
                const ULONG* aulByte, ULONG aulMax[LEVEL_CHANNELS_MAX]) {
  YM_GUARD("LargestOf8");
  ULONG ul0 = 0, ul1 = 0;
  for (ULONG f = 0; f < cFrames; ++f, pb += cbFrame) {
    const ULONG a0 = aulByte[pb[0]];
    const ULONG a1 = cMeasured > 1 ? aulByte[pb[1]] : 0;
    ul0 = a0 > ul0 ? a0 : ul0;
    ul1 = a1 > ul1 ? a1 : ul1;
  }
  aulMax[0] = ul0;
  aulMax[1] = ul1;
}

// The peaks of a buffer in which no sample reaches full scale: there the
// clip rule takes nothing off and every sample ends a channel's run, so the
// peaks are the largest magnitudes and the runs are 0. False (nothing
// changed) for a buffer that reaches full scale, float samples, other widths
// or no whole frame.
bool QuickPeaks(const LevelFormat& fmt, const UCHAR* pb, ULONG cFrames, ULONG cbSample,
                ULONG cMeasured, const ULONG* aulByte, LevelRuns& runs,
                ULONG aulPeak[LEVEL_CHANNELS_MAX]) {
  YM_GUARD("QuickPeaks");
  if (fmt.fFloat || cFrames == 0 || cMeasured > 2 || (cbSample != 2 && !aulByte)) return false;
  ULONG aulMax[LEVEL_CHANNELS_MAX] = {0, 0};
  const ULONG cbFrame = cbSample * fmt.ulChannels;
  if (aulByte)
    LargestOf8(pb, cFrames, cbFrame, cMeasured, aulByte, aulMax);
  else
    LargestOf16(pb, cFrames, cbFrame, cMeasured, aulMax);
  if (aulMax[0] >= fmt.ulFullScale || aulMax[1] >= fmt.ulFullScale) return false;
  for (ULONG c = 0; c < cMeasured; ++c) {
    aulPeak[c] = aulMax[c];
    runs.aulRun[c] = 0;
  }
  return true;
}

// The peaks of every measured channel, sample by sample, with the clip
// rule (runs carry over from the buffer before).
void PeaksOf(const LevelFormat& fmt, const UCHAR* pb, ULONG cFrames, ULONG cbSample, ULONG cMeasured,
             const ULONG* aulByte, LevelRuns& runs, ULONG aulPeak[LEVEL_CHANNELS_MAX]) {
  YM_GUARD("PeaksOf");
  const ULONG cbFrame = cbSample * fmt.ulChannels;
  for (ULONG f = 0; f < cFrames; ++f, pb += cbFrame) {
    for (ULONG c = 0; c < cMeasured; ++c) {
      const UCHAR* pbSample = pb + c * cbSample;
      ULONG a;
      if (aulByte) {
        a = aulByte[pbSample[0]];
      } else if (fmt.fFloat) {
        a = FloatMagnitude(pbSample, cbSample);
      } else {  // little-endian: the top 16 bits are the sample's last two bytes
        const LONG l = static_cast<SHORT>(pbSample[cbSample - 2] | (pbSample[cbSample - 1] << 8));
        a = static_cast<ULONG>(l < 0 ? -l : l);
      }
      if (a > aulPeak[c]) aulPeak[c] = a;
      if (a >= fmt.ulFullScale) {
        if (runs.aulRun[c] < fmt.ulPeakHold) {
          aulPeak[c] = aulPeak[c] > 2 ? aulPeak[c] - 2 : 0;
          ++runs.aulRun[c];
        }
      } else {
        runs.aulRun[c] = 0;
      }
    }
  }
}

}  // namespace

ULONG MeterChannels(ULONG ulChannels) {
  YM_GUARD("MeterChannels");
  return ulChannels < LEVEL_CHANNELS_MAX ? ulChannels : ULONG{LEVEL_CHANNELS_MAX};
}

ULONG MeasurePeaks(const LevelFormat& fmt, const UCHAR* pb, ULONG cb, LevelRuns& runs,
                   ULONG aulPeak[LEVEL_CHANNELS_MAX]) {
  YM_GUARD("MeasurePeaks");
  for (ULONG c = 0; c < LEVEL_CHANNELS_MAX; ++c) aulPeak[c] = 0;
  const ULONG cbSample = fmt.ulBitsPerSample % 8 ? 0 : fmt.ulBitsPerSample / 8;
  const ULONG cbFrame = cbSample * fmt.ulChannels;
  if (!pb || !cbFrame) return 0;
  const ULONG* aulByte = cbSample == 1 ? ByteTable(fmt.ulFormatTag) : nullptr;
  const ULONG cMeasured = MeterChannels(fmt.ulChannels);
  const ULONG cFrames = cb / cbFrame;
  if (!QuickPeaks(fmt, pb, cFrames, cbSample, cMeasured, aulByte, runs, aulPeak))
    PeaksOf(fmt, pb, cFrames, cbSample, cMeasured, aulByte, runs, aulPeak);
  ULONG ulLargest = 0;
  for (ULONG c = 0; c < cMeasured; ++c) ulLargest = aulPeak[c] > ulLargest ? aulPeak[c] : ulLargest;
  return ulLargest;
}

