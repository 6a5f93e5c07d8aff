#include "AudioFormat.h"

#include "os2mci.h"

namespace mmpm {

UCHAR AudioFormat::SilenceByte() const {
  switch (kind) {
    case SampleKind::U8: return 0x80;
    case SampleKind::MuLaw: return 0xFF;
    case SampleKind::ALaw: return 0xD5;
    case SampleKind::S16: break;
  }
  return 0;
}

const char* AudioFormat::KindName() const {
  switch (kind) {
    case SampleKind::U8: return "U8";
    case SampleKind::MuLaw: return "MU_LAW";
    case SampleKind::ALaw: return "A_LAW";
    case SampleKind::S16: break;
  }
  return "S16_LE";
}

static bool KindFor(ULONG tag, ULONG bits, SampleKind* kind) {
  switch (tag) {
    case MCI_WAVE_FORMAT_PCM:
    case WAVE_FORMAT_EXTENSIBLE:
      if (bits == 8) { *kind = SampleKind::U8; return true; }
      if (bits == 16) { *kind = SampleKind::S16; return true; }
      return false;
    case MCI_WAVE_FORMAT_MULAW:
    case DATATYPE_MULAW:
      *kind = SampleKind::MuLaw;
      return bits == 8;
    case MCI_WAVE_FORMAT_ALAW:
    case DATATYPE_ALAW:
      *kind = SampleKind::ALaw;
      return bits == 8;
    case DATATYPE_ADPCM_AVC:
      *kind = SampleKind::S16;
      return bits == 16;
    default:
      return false;
  }
}

static bool KnownTag(ULONG tag) {
  switch (tag) {
    case MCI_WAVE_FORMAT_PCM: case WAVE_FORMAT_EXTENSIBLE: case MCI_WAVE_FORMAT_MULAW:
    case DATATYPE_MULAW: case MCI_WAVE_FORMAT_ALAW: case DATATYPE_ALAW: case DATATYPE_ADPCM_AVC:
      return true;
    default:
      return false;
  }
}

ULONG ResolveFormat(ULONG tag, ULONG bits, ULONG rate, ULONG channels, AudioFormat* pFormat,
                    const char** pszWhy) {
  const char* why = nullptr;
  ULONG rc = MCIERR_SUCCESS;
  SampleKind kind = SampleKind::S16;
  if (!KnownTag(tag)) {
    rc = MCIERR_UNSUPP_FORMAT_TAG;
    why = "format tag not supported (1, 6, 7, 0x101, 0x102, 0x103, 0xFFFE are)";
  } else if (!KindFor(tag, bits, &kind)) {
    rc = MCIERR_UNSUPP_BITSPERSAMPLE;
    why = "bits per sample do not fit the format tag (PCM: 8 or 16; mu-law, A-law: 8; 0x103: 16)";
  } else if (rate < 1000 || rate > 384000) {
    rc = MCIERR_UNSUPP_SAMPLESPERSEC;
    why = "samples per second outside 1000..384000";
  } else if (channels < 1 || channels > 8) {
    rc = MCIERR_UNSUPP_CHANNELS;
    why = "channels outside 1..8";
  }
  if (rc == MCIERR_SUCCESS && pFormat) {
    pFormat->kind = kind;
    pFormat->rate = rate;
    pFormat->channels = channels;
  }
  if (pszWhy) *pszWhy = why;
  return rc;
}

}  // namespace mmpm
