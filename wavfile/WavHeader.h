// The 44-byte canonical WAV header that CWav writes at the start of every
// file it records, and the format tags the program uses.
//
// All numbers of a WAV file are little-endian; the header image is kept in
// that byte order in memory, which on the supported (little-endian) hosts is
// the native one.
#pragma once

#include "_qword.h"
#include "os2def.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the WAV header image is laid out for a little-endian host"
#endif

// Format tags of the WAVE format registry that the program reads or writes.
enum : USHORT {
  WAVE_FORMAT_PCM = 0x0001,
  WAVE_FORMAT_IEEE_FLOAT = 0x0003,
  WAVE_FORMAT_ALAW = 0x0006,
  WAVE_FORMAT_MULAW = 0x0007,      // also the tag of Sun/NeXT mu-law data
  WAVE_FORMAT_GSM610 = 0x0031,     // refused when reading
  WAVE_FORMAT_IBM_MULAW = 0x0101,
  WAVE_FORMAT_IBM_ALAW = 0x0102,
  WAVE_FORMAT_IBM_ADPCM = 0x0103,  // IBM AVC ADPCM, written with 16-bit PCM figures
  WAVE_FORMAT_EXT = 0xFFFE,        // extensible: the samples are in the sub-format
};

// How the samples of a format are coded.
enum class SampleCoding : UCHAR {
  None,       // not a format that plays
  Unsigned8,  // 8-bit PCM, 0x80 is silence
  SignedLE,   // signed little-endian integers of 2, 3 or 4 bytes
  FloatLE,    // IEEE float of 4 or 8 bytes, 1.0 is full scale
  MuLaw,
  ALaw,
};

// A sample format that plays: the format tag (for an extensible file its
// sub-format's tag), the bits of one sample's container and their coding.
struct SAMPLEFORMAT {
  USHORT usTag;
  USHORT usBits;
  SampleCoding coding;
};

// The coding of a tag and container width; SampleCoding::None for a pair
// that does not play.
SampleCoding FindSampleCoding(USHORT usTag, USHORT usBits);
// Whether the tag plays in some width (PCM, IEEE float, µ-law, A-law, the
// IBM tags): a file of such a tag is this program's own, also in a width
// that does not play.
bool IsKnownSampleTag(USHORT usTag);


inline constexpr ULONG WAV_HEADER_SIZE = 44;
inline constexpr ULONG WAV_FMT_SIZE = 16;          // format fields without an extension size
inline constexpr ULONG WAV_RIFF_SIZE_OFFSET = 4;   // where every RIFF file keeps its RIFF size
inline constexpr ULONG WAV_DATA_SIZE_OFFSET = 40;  // the canonical header's data size field
inline constexpr ULONG WAV_SIZE_UNKNOWN = 0xFFFFFFFFu;  // a size field for 4 GiB or more

#pragma pack(push, 1)
struct WAVHEADER {
  CHAR achRiff[4];         // "RIFF" (".snd" while a Sun/NeXT header is read)
  ULONG ulRiffSize;        // bytes after this field: data size + 36
  CHAR achWave[4];         // "WAVE"
  CHAR achFmt[4];          // "fmt "
  ULONG ulFmtSize;         // 16
  USHORT usFormatTag;
  USHORT usChannels;
  ULONG ulSamplesPerSec;
  ULONG ulAvgBytesPerSec;  // (channels x rate x bits) >> 3
  USHORT usBlockAlign;     // (channels x bits) / 8: bytes per sample frame
  USHORT usBitsPerSample;
  CHAR achData[4];         // "data"
  ULONG ulDataSize;        // bytes of sample data
};
#pragma pack(pop)

static_assert(sizeof(WAVHEADER) == WAV_HEADER_SIZE, "the canonical header has 44 bytes");

inline constexpr ULONG WAV_EXTENSIBLE_SIZE = 22;  // cbSize of an extensible format chunk

// The extension of an extensible format chunk, after its 16 format bytes and
// the 2-byte extension size.
struct WAVEXTENSION {
  USHORT usValidBits;  // bits of each container that carry the sample
  ULONG ulChannelMask; // speaker positions, one bit each; 0 = none given
  USHORT usSubTag;     // the sub-format's format tag; 0 = not a known one
};
#pragma pack(push, 1)
struct WAVEXTENSIONIMAGE {
  USHORT usValidBits;
  ULONG ulChannelMask;
  BYTE abSubFormat[16];  // a GUID whose first two bytes are a format tag
};
#pragma pack(pop)
static_assert(sizeof(WAVEXTENSIONIMAGE) == WAV_EXTENSIBLE_SIZE, "the extension has 22 bytes");

// The extension that an image describes: a sub-format GUID other than the
// registry's tag-based one gives the sub-tag 0.
WAVEXTENSION ParseExtension(const WAVEXTENSIONIMAGE& image);

// Whether the format of a header can be handed out in whole frames: a
// channel, a rate and at least one byte per sample, and a frame that fits
// the 16-bit block align. Files that claim otherwise are refused like any
// other unsupported file instead of dividing by a zero frame size later.
bool IsPlayableFormat(const WAVHEADER& h);
// A 32-bit size field for qwSize: the value itself, or WAV_SIZE_UNKNOWN when
// it does not fit into 32 bits.
ULONG WavSizeField(_qword qwSize);
// Whether the four bytes at pach are the chunk identifier pszId ("RIFF").
bool IsChunkId(const CHAR* pach, PCSZ pszId);
// The bytes a chunk of ulSize bytes takes in a RIFF file: chunks of odd size
// are followed by a pad byte.
inline _qword PaddedSize(ULONG ulSize) { return _qword(ulSize) + _qword(ulSize & 1u); }
