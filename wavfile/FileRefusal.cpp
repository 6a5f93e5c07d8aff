// CWav: the refusal of a file that neither the native reader nor libsndfile
// takes. Where the first bytes show what the file is, the message names it
// ("file x.m4a: MPEG-4 audio is not supported"); otherwise it is the
// general "is not a supportet wave file".
#include <cstring>

#include "Trap.h"
#include "Wav.h"

namespace {

// A signature: bytes at an offset, or (pbMask set) bytes under a mask.
struct SIGNATURE {
  ULONG ibAt;
  const char* pszBytes;
  ULONG cb;
  const char* pszMask;  // null: the bytes as they are
  PCSZ pszWhat;
};

const SIGNATURE kSignatures[] = {
    {4, "ftyp", 4, nullptr, "MPEG-4 audio"},
    {0, "\x1A\x45\xDF\xA3", 4, nullptr, "Matroska/WebM"},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8, nullptr, "Windows Media (ASF)"},
    {0, "MThd", 4, nullptr, "MIDI"},
    {0, "MAC ", 4, nullptr, "Monkey's Audio"},
    {0, "wvpk", 4, nullptr, "WavPack"},
    {0, "MPCK", 4, nullptr, "Musepack"},
    {0, "MP+", 3, nullptr, "Musepack"},
    {0, "TTA1", 4, nullptr, "True Audio"},
    {0, "DSD ", 4, nullptr, "DSD (DSF)"},
    {0, "FRM8", 4, nullptr, "DSD (DSDIFF)"},
    {0, ".RMF", 4, nullptr, "RealMedia"},
    {0, "#!AMR", 5, nullptr, "AMR"},
    {0, "ADIF", 4, nullptr, "AAC (ADIF)"},
    {0, "\xFF\xF0", 2, "\xFF\xF6", "AAC (ADTS)"},
    {0, "\x0B\x77", 2, nullptr, "AC-3"},
    {0, "\x7F\xFE\x80\x01", 4, nullptr, "DTS"},
};

// Names of WAV format tags that neither reader decodes.
struct TAGNAME {
  USHORT usTag;
  PCSZ pszName;
};

const TAGNAME kTagNames[] = {
    {0x0050, "MPEG audio"}, {0x0055, "MP3"},   {0x00FF, "AAC"},       {0x1610, "AAC"},
    {0x0160, "WMA"},        {0x0161, "WMA"},   {0x0162, "WMA Pro"},   {0x2000, "AC-3"},
    {0x2001, "DTS"},        {0xF1AC, "FLAC"},  {0x0092, "AC-3"},      {0x0011, "IMA ADPCM"},
    {0x0002, "MS ADPCM"},
};

bool Matches(const SIGNATURE& s, const BYTE* pb, ULONG cb) {
  YM_GUARD("Matches");
  if (s.ibAt + s.cb > cb) return false;
  for (ULONG i = 0; i < s.cb; i++) {
    const BYTE bMask = s.pszMask ? static_cast<BYTE>(s.pszMask[i]) : 0xFF;
    if ((pb[s.ibAt + i] & bMask) != static_cast<BYTE>(s.pszBytes[i])) return false;
  }
  return true;
}

}  // namespace

CString CWav::Refusal(PCSZ pszName) {
  YM_GUARD("CWav::Refusal");
  // A WAV file whose format chunk was found: its tag tells the coding.
  if (IsChunkId(header.achRiff, "RIFF") && IsChunkId(header.achFmt, "fmt ") &&
      header.usFormatTag != 0 && header.usFormatTag != WAVE_FORMAT_GSM610 &&
      IsPlayableFormat(header) && !NativeCoding()) {
    if (header.usFormatTag == WAVE_FORMAT_EXT && ext.usSubTag == 0)
      return CString("file %s: WAV of an unknown extensible sub-format is not supported", pszName);
    for (const TAGNAME& t : kTagNames)
      if (t.usTag == SampleTag())
        return CString("file %s: WAV of %s (format tag 0x%04X) is not supported", pszName,
                       t.pszName, static_cast<ULONG>(SampleTag()));
    return CString("file %s: WAV of format tag 0x%04X is not supported", pszName,
                   static_cast<ULONG>(SampleTag()));
  }
  BYTE ab[16] = {};
  ULONG cb = 0;
  if (file.Seek(0u, FILE_BEGIN) == _qword() && file.Read(ab, sizeof ab, &cb) == NO_ERROR) {
    for (const SIGNATURE& s : kSignatures)
      if (Matches(s, ab, cb)) return CString("file %s: %s is not supported", pszName, s.pszWhat);
  }
  return CString("file %s is not a supportet wave file", pszName);
}
