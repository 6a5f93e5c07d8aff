// CWav: the header of a Sun/NeXT audio file (".snd", big-endian numbers).
// Only 8-bit mu-law data (encoding 1) is played; it becomes format tag 7.
#include "Contact.h"
#include "Trap.h"
#include "Wav.h"

namespace {

enum : ULONG {
  SUN_HEADER_SIZE = 24,     // magic and five numbers
  SUN_ENCODING_MULAW8 = 1,
};

ULONG FromBigEndian(const BYTE* pb) {
  YM_GUARD("FromBigEndian");
  return (static_cast<ULONG>(pb[0]) << 24) | (static_cast<ULONG>(pb[1]) << 16) |
         (static_cast<ULONG>(pb[2]) << 8) | pb[3];
}

}  // namespace

bool CWav::ReadSunHeader(_qword qwFileSize) {
  YM_GUARD("CWav::ReadSunHeader");
  BYTE ab[20];  // data offset, data size, encoding, rate, channels
  if (!ReadExact(ab, sizeof ab)) return false;
  const ULONG ulOffset = FromBigEndian(ab);
  const ULONG ulSize = FromBigEndian(ab + 4);
  const ULONG ulEncoding = FromBigEndian(ab + 8);
  const ULONG ulRate = FromBigEndian(ab + 12);
  const ULONG ulChannels = FromBigEndian(ab + 16);
  if (ulEncoding != SUN_ENCODING_MULAW8)
    throw CString("Sorry, format not supported. Please send eMail to " YM_CONTACT_ADDRESS);
  // The data cannot start inside the header or beyond the end of the file.
  if (ulOffset < SUN_HEADER_SIZE || _qword(ulOffset) > qwFileSize) return false;

  header.ulRiffSize = ulSize;  // until the sizes are recomputed
  header.ulDataSize = ulSize;  // all ones: unknown, the data runs to the end of the file
  header.usFormatTag = WAVE_FORMAT_MULAW;
  header.usBitsPerSample = 8;
  header.ulSamplesPerSec = ulRate;
  header.usChannels = static_cast<USHORT>(ulChannels);
  header.ulAvgBytesPerSec = ulRate * header.usChannels;
  qwDataStart = ulOffset;
  qwSizeFieldPos = 0u;  // no RIFF layout
  return file.Seek(qwDataStart, FILE_BEGIN) == qwDataStart;
}
