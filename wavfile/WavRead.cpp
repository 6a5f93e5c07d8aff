// CWav: finding the format and the data of a RIFF WAVE file, and reading the
// samples.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "QuickSem.h"
#include "SndSource.h"
#include "Trap.h"
#include "Wav.h"

bool CWav::ReadExact(PVOID pv, ULONG cb) {
  YM_GUARD("CWav::ReadExact");
  ULONG cbRead = 0;
  return file.Read(pv, cb, &cbRead) == NO_ERROR && cbRead == cb;
}

bool CWav::ReadChunkHeader(CHAR* pachId, PULONG pulSize) {
  YM_GUARD("CWav::ReadChunkHeader");
  return ReadExact(pachId, 4) && ReadExact(pulSize, 4);
}

bool CWav::SkipBytes(_qword cb, _qword qwFileSize) {
  YM_GUARD("CWav::SkipBytes");
  // Sizes come from the file: a chunk that claims to run past the end of the
  // file ends the walk instead of moving the file pointer anywhere.
  const _qword qwHere = file.Tell();
  const _qword qwTarget = qwHere + cb;
  if (qwTarget > qwFileSize || qwTarget < cb) return false;
  if (qwTarget == qwHere) return true;
  return qwTarget && file.Seek(qwTarget, FILE_BEGIN) == qwTarget;
}

bool CWav::SkipChunk(const CHAR* pachId, ULONG ulSize, _qword qwFileSize) {
  YM_GUARD("CWav::SkipChunk");
  // The sample count of a "fact" chunk is kept true when appending.
  if (IsChunkId(pachId, "fact") && ulSize >= 4) qwFactPos = file.Tell();
  return SkipBytes(PaddedSize(ulSize), qwFileSize);
}


bool CWav::ReadFormatExtension(_qword cbLeft, _qword qwFileSize) {
  YM_GUARD("CWav::ReadFormatExtension");
  USHORT cbExtension = 0;
  WAVEXTENSIONIMAGE image;
  if (header.usFormatTag == WAVE_FORMAT_EXT && header.ulFmtSize == WAV_FMT_SIZE &&
      cbLeft >= _qword(2u + sizeof image)) {
    if (!ReadExact(&cbExtension, 2)) return false;
    cbLeft -= 2u;
    if (cbExtension >= sizeof image) {
      if (!ReadExact(&image, sizeof image)) return false;
      cbLeft -= static_cast<ULONG>(sizeof image);
      ext = ParseExtension(image);
    }
  }
  return SkipBytes(cbLeft, qwFileSize);
}

bool CWav::ReadHeader() {
  YM_GUARD("CWav::ReadHeader");
  if (file.Handle() == 0 && !file.IsPipe() && !file.IsStandardStream()) return false;
  ext = WAVEXTENSION{};
  cbSunSwap = 0;
  fSunSigned8 = 0;
  fLowJustified24 = 0;
  const _qword qwFileSize = ReadableSize();
  bool fFound = false;
  if (file.Seek(0u, FILE_BEGIN) == _qword() && ReadExact(header.achRiff, 4)) {
    if (IsChunkId(header.achRiff, "RIFF"))
      fFound = ReadRiffHeader(qwFileSize);
    else if (IsChunkId(header.achRiff, ".snd"))
      fFound = ReadSunHeader(qwFileSize);
  }
  if (fFound && !IsPlayableFormat(header)) fFound = false;
  if (!fFound) qwPos = 0u;
  return fFound;
}

bool CWav::ReadRiffHeader(_qword qwFileSize) {
  YM_GUARD("CWav::ReadRiffHeader");
  if (!ReadExact(&header.ulRiffSize, 4) || !ReadExact(header.achWave, 4)) return false;
  if (!IsChunkId(header.achWave, "WAVE")) return false;

  CHAR achId[4];
  ULONG ulSize = 0;
  qwFactPos = 0u;
  for (;;) {  // to the format chunk; every pass moves at least 8 bytes on
    if (!ReadChunkHeader(achId, &ulSize)) return false;
    if (!IsChunkId(achId, "fmt ")) {
      if (!SkipChunk(achId, ulSize, qwFileSize)) return false;
      continue;
    }
    std::memcpy(header.achFmt, achId, 4);
    // A short chunk leaves none of an earlier file's format fields behind.
    std::memset(reinterpret_cast<BYTE*>(&header) + offsetof(WAVHEADER, usFormatTag), 0, WAV_FMT_SIZE);
    const ULONG cbFmt = ulSize < WAV_FMT_SIZE ? ulSize : WAV_FMT_SIZE;
    header.ulFmtSize = cbFmt;
    if (cbFmt && !ReadExact(&header.usFormatTag, cbFmt)) return false;
    // An extensible format without its extension counts as PCM.
    if (header.usFormatTag == WAVE_FORMAT_EXT) ext.usSubTag = WAVE_FORMAT_PCM;
    if (!ReadFormatExtension(PaddedSize(ulSize) - cbFmt, qwFileSize)) return false;
    break;
  }

  if (header.usFormatTag == WAVE_FORMAT_GSM610) {
    std::fputs("GSM Format\n", stdout);
    std::fflush(stdout);
    return false;
  }

  for (;;) {  // to the data chunk
    if (!ReadChunkHeader(achId, &ulSize)) return false;
    if (!IsChunkId(achId, "data")) {
      if (!SkipChunk(achId, ulSize, qwFileSize)) return false;
      continue;
    }
    std::memcpy(header.achData, achId, 4);
    header.ulDataSize = ulSize;
    qwDataStart = file.Tell();
    qwSizeFieldPos = qwDataStart - 4u;
    return true;
  }
}

ULONG CWav::Read(PVOID pBuffer, ULONG cb) {
  YM_GUARD("CWav::Read");
  PBYTE pb = static_cast<PBYTE>(pBuffer);
  std::optional<CQuickSem> lock;
  if (osc.Runs()) {
    if (!Lock(lock)) return 0;
    const SampleCoding coding = Coding();
    if (header.usBitsPerSample == 16)
      osc.Fill16(pb, cb, header.ulSamplesPerSec, header.usChannels, header.usBlockAlign);
    else if (header.usBitsPerSample > 16 &&
             (coding == SampleCoding::SignedLE || coding == SampleCoding::FloatLE))
      osc.FillWide(pb, cb, header.ulSamplesPerSec, header.usChannels, header.usBlockAlign,
                   header.usBitsPerSample / 8u, coding == SampleCoding::FloatLE);
    else
      osc.Fill8(pb, cb, header.ulSamplesPerSec, header.usBlockAlign);
    return cb;
  }
  ULONG cbRead = 0;
  if ((pDecoded || file.Handle() != 0 || file.IsStandardStream()) && Lock(lock)) {
    // Not past the window end, nor past the data chunk's end (chunks that
    // follow the data are no samples).
    const _qword qwLimit = qwEndPos < qwDataSize ? qwEndPos : qwDataSize;
    if (qwPos < qwLimit) {
      const _qword qwLeft = qwLimit - qwPos;
      const ULONG cbWant = qwLeft < _qword(cb) ? qwLeft.ulLo : cb;
      if (pDecoded)
        cbRead = pDecoded->Read(qwPos, pb, cbWant);
      else if (file.Read(pb, cbWant, &cbRead) != NO_ERROR || cbRead > cbWant)
        cbRead = 0;
      qwPos += cbRead;
      // A pipe's data ends where its writer stopped.
      if (cbRead < cbWant && file.IsPipe() && file.PipeEnded()) qwDataSize = qwPos;
      if (cbSunSwap || fSunSigned8 || fLowJustified24) ConvertSunSamples(pb, cbRead);
    }
  }
  if (cbRead < cb) std::memset(pb + cbRead, 0, cb - cbRead);
  return cbRead;
}
