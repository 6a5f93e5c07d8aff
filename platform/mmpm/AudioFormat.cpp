/*
 * Turns a format tag and a bit count into a sample kind with two constant tables: one gives the
 * size, silence byte and name of a kind, the other the kind for a tag with its bits. ResolveFormat
 * checks tag, bits, rate and channels in that order and stops at the first that does not fit. It
 * fills the caller's format only when all of them fit, so a refused format leaves the old contents
 * in place.
 */
#include "AudioFormat.h"

namespace mmpm {

namespace {

struct KindInfo {
  SampleKind kind;
  ULONG bytes;
  UCHAR silence;
  const char* name;
};

const KindInfo kKinds[] = {
    {SampleKind::U8, 1, 0x80, "U8"},          {SampleKind::S16, 2, 0, "S16_LE"},
    {SampleKind::MuLaw, 1, 0xFF, "MU_LAW"},   {SampleKind::ALaw, 1, 0xD5, "A_LAW"},
    {SampleKind::S24_3, 3, 0, "S24_3LE"},     {SampleKind::S32, 4, 0, "S32_LE"},
    {SampleKind::F32, 4, 0, "FLOAT_LE"},      {SampleKind::F64, 8, 0, "FLOAT64_LE"},
};

const KindInfo& InfoOf(SampleKind kind) {
  for (const KindInfo& k : kKinds)
    if (k.kind == kind) return k;
  // Reached only by a value outside the enumeration. The index is fixed, so S16 must stay the
  // second row of kKinds.
  return kKinds[1];
}

// Format tag, container bits and the kind they play as.
struct TagBits {
  ULONG tag;
  ULONG bits;
  SampleKind kind;
};

const TagBits kTagBits[] = {
    {MCI_WAVE_FORMAT_PCM, 8, SampleKind::U8},         {MCI_WAVE_FORMAT_PCM, 16, SampleKind::S16},
    {MCI_WAVE_FORMAT_PCM, 24, SampleKind::S24_3},     {MCI_WAVE_FORMAT_PCM, 32, SampleKind::S32},
    {MCI_WAVE_FORMAT_IEEE_FLOAT, 32, SampleKind::F32}, {MCI_WAVE_FORMAT_IEEE_FLOAT, 64, SampleKind::F64},
    {MCI_WAVE_FORMAT_MULAW, 8, SampleKind::MuLaw},    {DATATYPE_MULAW, 8, SampleKind::MuLaw},
    {MCI_WAVE_FORMAT_ALAW, 8, SampleKind::ALaw},      {DATATYPE_ALAW, 8, SampleKind::ALaw},
    {DATATYPE_ADPCM_AVC, 16, SampleKind::S16},
};

bool KnownTag(ULONG tag) {
  if (tag == WAVE_FORMAT_EXTENSIBLE) return true;
  for (const TagBits& t : kTagBits)
    if (t.tag == tag) return true;
  return false;
}

// The pair has to match as a whole: a known tag with other bits, such as float with 16, finds no
// row and leaves *kind as it was.
bool KindFor(ULONG tag, ULONG bits, SampleKind* kind) {
  for (const TagBits& t : kTagBits)
    if (t.tag == tag && t.bits == bits) {
      *kind = t.kind;
      return true;
    }
  return false;
}

}  // namespace

ULONG AudioFormat::BytesPerSample() const { return InfoOf(kind).bytes; }
UCHAR AudioFormat::SilenceByte() const { return InfoOf(kind).silence; }
const char* AudioFormat::KindName() const { return InfoOf(kind).name; }
bool AudioFormat::IsWide() const {
  return kind == SampleKind::S24_3 || kind == SampleKind::S32 || kind == SampleKind::F32 ||
         kind == SampleKind::F64;
}

ULONG ResolveFormat(ULONG tag, ULONG bits, ULONG rate, ULONG channels, const MCI_MIX_WAVEEXT* pExt,
                    AudioFormat* pFormat, const char** pszWhy) {
  const char* why = nullptr;
  ULONG rc = MCIERR_SUCCESS;
  SampleKind kind = SampleKind::S16;
  const bool fSub = tag == WAVE_FORMAT_EXTENSIBLE && pExt;
  const ULONG sampleTag = tag == WAVE_FORMAT_EXTENSIBLE ? (fSub ? pExt->ulSubFormatTag : MCI_WAVE_FORMAT_PCM) : tag;
  const bool fSubKnown = sampleTag == MCI_WAVE_FORMAT_PCM || sampleTag == MCI_WAVE_FORMAT_IEEE_FLOAT;
  // KnownTag accepts the extensible tag itself, so its sub-format needs a test of its own. Without
  // pExt the sub-format is PCM and passes.
  if (!KnownTag(tag) || (tag == WAVE_FORMAT_EXTENSIBLE && !fSubKnown)) {
    rc = MCIERR_UNSUPP_FORMAT_TAG;
    why = "format tag not supported (1, 3, 6, 7, 0x101, 0x102, 0x103, 0xFFFE with PCM or float are)";
  } else if (!KindFor(sampleTag, bits, &kind) || (fSub && pExt->ulValidBits > bits)) {
    // Also the answer when the valid bits exceed the container: 24 valid bits in 16 are refused,
    // while 24 in 32 pass and play as the 32-bit kind.
    rc = MCIERR_UNSUPP_BITSPERSAMPLE;
    why = "bits per sample do not fit the format tag (PCM: 8, 16, 24 or 32; float: 32 or 64; "
          "mu-law, A-law: 8; 0x103: 16)";
  } else if (rate < 1000 || rate > 384000) {
    rc = MCIERR_UNSUPP_SAMPLESPERSEC;
    why = "samples per second outside 1000..384000";
  } else if (channels < 1 || channels > MIX_MAX_CHANNELS) {
    rc = MCIERR_UNSUPP_CHANNELS;
    why = "channels outside 1..32";
  }
  if (rc == MCIERR_SUCCESS && pFormat) {
    pFormat->kind = kind;
    pFormat->rate = rate;
    pFormat->channels = channels;
    pFormat->channelMask = fSub ? pExt->ulChannelMask : 0;
  }
  if (pszWhy) *pszWhy = why;
  return rc;
}

}  // namespace mmpm
