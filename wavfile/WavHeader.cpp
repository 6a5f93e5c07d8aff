// Helpers of the WAV header layout.
#include "WavHeader.h"

#include <cstring>

#include "Trap.h"

// Judges WAV header fields in memory, without reading the file. Formats are looked up in one table
// that pairs tag, width and coding, so both lookups follow its rows. For an extensible file
// ParseExtension supplies the sub-format tag.
ULONG WavSizeField(_qword qwSize) {
  YM_GUARD("WavSizeField");
  return qwSize.ulHi ? WAV_SIZE_UNKNOWN : qwSize.ulLo;
}

bool IsChunkId(const CHAR* pach, PCSZ pszId) {
  YM_GUARD("IsChunkId");
  // Ids in a header have no terminating zero, so exactly four bytes are compared and pszId needs
  // its padding, as in "fmt ".
  return std::memcmp(pach, pszId, 4) == 0;
}

namespace {

// Every tag and width that plays.
const SAMPLEFORMAT kSampleFormats[] = {
    {WAVE_FORMAT_PCM, 8, SampleCoding::Unsigned8},
    {WAVE_FORMAT_PCM, 16, SampleCoding::SignedLE},
    {WAVE_FORMAT_PCM, 24, SampleCoding::SignedLE},
    {WAVE_FORMAT_PCM, 32, SampleCoding::SignedLE},
    {WAVE_FORMAT_IEEE_FLOAT, 32, SampleCoding::FloatLE},
    {WAVE_FORMAT_IEEE_FLOAT, 64, SampleCoding::FloatLE},
    {WAVE_FORMAT_ALAW, 8, SampleCoding::ALaw},
    {WAVE_FORMAT_MULAW, 8, SampleCoding::MuLaw},
    {WAVE_FORMAT_IBM_MULAW, 8, SampleCoding::MuLaw},
    {WAVE_FORMAT_IBM_ALAW, 8, SampleCoding::ALaw},
    {WAVE_FORMAT_IBM_ADPCM, 16, SampleCoding::SignedLE},
};

// The GUID of the registry's sub-formats after their leading 2-byte tag.
const BYTE kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool IsPlayableFormat(const WAVHEADER& h) {
  YM_GUARD("IsPlayableFormat");
  // Only whole bytes count: 4 bits per sample give 0 and are refused, and 8192 channels of 64 bits
  // give 65536, one more than usBlockAlign can hold.
  const ULONG cbFrame = static_cast<ULONG>(h.usBitsPerSample / 8) * h.usChannels;
  return h.usChannels != 0 && h.ulSamplesPerSec != 0 && cbFrame != 0 && cbFrame <= 0xFFFF;
}

SampleCoding FindSampleCoding(USHORT usTag, USHORT usBits) {
  YM_GUARD("FindSampleCoding");
  for (const SAMPLEFORMAT& f : kSampleFormats)
    if (f.usTag == usTag && f.usBits == usBits) return f.coding;
  return SampleCoding::None;
}

bool IsKnownSampleTag(USHORT usTag) {
  YM_GUARD("IsKnownSampleTag");
  for (const SAMPLEFORMAT& f : kSampleFormats)
    if (f.usTag == usTag) return true;
  return false;
}

WAVEXTENSION ParseExtension(const WAVEXTENSIONIMAGE& image) {
  YM_GUARD("ParseExtension");
  WAVEXTENSION ext = {image.usValidBits, image.ulChannelMask, 0};
  // The two tag bytes stay out of the comparison: 03 00 before a matching tail gives 3, IEEE
  // float. With another tail the 0 set above remains.
  if (std::memcmp(image.abSubFormat + 2, kSubFormatTail, sizeof kSubFormatTail) == 0)
    ext.usSubTag = static_cast<USHORT>(image.abSubFormat[0] | (image.abSubFormat[1] << 8));
  return ext;
}
