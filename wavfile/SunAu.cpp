// CWav: the header of a Sun/NeXT audio file (".snd", big-endian numbers).
// Mu-law data (encoding 1) plays as format tag 7, A-law (27) as tag 6; the
// linear encodings 2 to 5 (8 to 32-bit signed integers) as PCM and 6, 7
// (float, double) as IEEE float, their samples brought to little-endian
// (8 bits: unsigned) as they are read.
#include "Contact.h"
#include "Trap.h"
#include "Wav.h"

namespace {

enum : ULONG {
  SUN_HEADER_SIZE = 24,  // magic and five numbers
};

// The encodings that play and what they become.
struct SUNENCODING {
  ULONG ulEncoding;
  USHORT usTag;
  USHORT usBits;
};

const SUNENCODING kSunEncodings[] = {
    {1, WAVE_FORMAT_MULAW, 8},       {2, WAVE_FORMAT_PCM, 8},
    {3, WAVE_FORMAT_PCM, 16},        {4, WAVE_FORMAT_PCM, 24},
    {5, WAVE_FORMAT_PCM, 32},        {6, WAVE_FORMAT_IEEE_FLOAT, 32},
    {7, WAVE_FORMAT_IEEE_FLOAT, 64}, {27, WAVE_FORMAT_ALAW, 8},
};

const SUNENCODING* FindSunEncoding(ULONG ulEncoding) {
  YM_GUARD("FindSunEncoding");
  for (const SUNENCODING& e : kSunEncodings)
    if (e.ulEncoding == ulEncoding) return &e;
  return nullptr;
}

ULONG FromBigEndian(const BYTE* pb) {
  YM_GUARD("FromBigEndian");
  return (static_cast<ULONG>(pb[0]) << 24) | (static_cast<ULONG>(pb[1]) << 16) |
         (static_cast<ULONG>(pb[2]) << 8) | pb[3];
}

// Reverses the bytes of every whole sample of cbSample bytes.
template <ULONG cbSample>
void ReverseSamples(PBYTE pb, ULONG cb) {
  for (PBYTE pbEnd = pb + cb / cbSample * cbSample; pb < pbEnd; pb += cbSample)
    for (ULONG i = 0; i < cbSample / 2; ++i) {
      const BYTE b = pb[i];
      pb[i] = pb[cbSample - 1 - i];
      pb[cbSample - 1 - i] = b;
    }
}

}  // namespace

void CWav::ConvertSunSamples(PBYTE pb, ULONG cb) const {
  switch (cbSunSwap) {
    case 2: ReverseSamples<2>(pb, cb); break;
    case 3: ReverseSamples<3>(pb, cb); break;
    case 4: ReverseSamples<4>(pb, cb); break;
    case 8: ReverseSamples<8>(pb, cb); break;
    default: break;
  }
  if (fSunSigned8)
    for (ULONG i = 0; i < cb; ++i) pb[i] ^= 0x80;
  if (fLowJustified24)  // whole samples only: a read ends on a whole frame
    for (PBYTE p = pb, pEnd = pb + cb / 4 * 4; p < pEnd; p += 4) {
      p[3] = p[2];
      p[2] = p[1];
      p[1] = p[0];
      p[0] = 0;
    }
}

bool CWav::ReadSunHeader(_qword qwFileSize) {
  YM_GUARD("CWav::ReadSunHeader");
  BYTE ab[20];  // data offset, data size, encoding, rate, channels
  if (!ReadExact(ab, sizeof ab)) return false;
  const ULONG ulOffset = FromBigEndian(ab);
  const ULONG ulSize = FromBigEndian(ab + 4);
  const ULONG ulEncoding = FromBigEndian(ab + 8);
  const ULONG ulRate = FromBigEndian(ab + 12);
  const ULONG ulChannels = FromBigEndian(ab + 16);
  const SUNENCODING* pEncoding = FindSunEncoding(ulEncoding);
  if (!pEncoding)
    throw CString("Sorry, format not supported. Please send eMail to " YM_CONTACT_ADDRESS);
  // The data cannot start inside the header or beyond the end of the file.
  if (ulOffset < SUN_HEADER_SIZE || _qword(ulOffset) > qwFileSize) return false;
  if (ulChannels > 0xFFFF) return false;

  header.ulRiffSize = ulSize;  // until the sizes are recomputed
  header.ulDataSize = ulSize;  // all ones: unknown, the data runs to the end of the file
  header.usFormatTag = pEncoding->usTag;
  header.usBitsPerSample = pEncoding->usBits;
  header.ulSamplesPerSec = ulRate;
  header.usChannels = static_cast<USHORT>(ulChannels);
  header.ulAvgBytesPerSec =
      static_cast<ULONG>(static_cast<ULONGLONG>(ulRate) * header.usChannels * (pEncoding->usBits / 8));
  const bool fLinear = pEncoding->usTag != WAVE_FORMAT_MULAW && pEncoding->usTag != WAVE_FORMAT_ALAW;
  cbSunSwap = fLinear && pEncoding->usBits > 8 ? pEncoding->usBits / 8u : 0u;
  fSunSigned8 = fLinear && pEncoding->usBits == 8;
  qwDataStart = ulOffset;
  qwSizeFieldPos = 0u;  // no RIFF layout
  return file.Seek(qwDataStart, FILE_BEGIN) == qwDataStart;
}
