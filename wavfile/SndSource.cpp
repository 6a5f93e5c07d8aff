// CSndSource: opening a file through libsndfile, decoding a block, and the
// conversion of decoded frames to the bytes handed out.
#include "SndSource.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "Trap.h"

namespace {

// One row of the table that turns a libsndfile container type into the text FormatName returns.
struct CONTAINERNAME {
  int iType;
  PCSZ pszName;
};

// NameOfFormat searches this in order and compares only the type bits, so plain and extensible WAV
// need a row each to share a name.
const CONTAINERNAME kContainers[] = {
    {SF_FORMAT_WAV, "WAV"},        {SF_FORMAT_WAVEX, "WAV"},
    {SF_FORMAT_AIFF, "AIFF"},      {SF_FORMAT_AU, "Sun/NeXT audio"},
    {SF_FORMAT_W64, "Wave64"},     {SF_FORMAT_RF64, "RF64"},
    {SF_FORMAT_CAF, "CAF"},        {SF_FORMAT_FLAC, "FLAC"},
    {SF_FORMAT_OGG, "Ogg"},        {SF_FORMAT_MPEG, "MPEG audio"},
    {SF_FORMAT_SVX, "8SVX"},       {SF_FORMAT_NIST, "NIST SPHERE"},
    {SF_FORMAT_VOC, "VOC"},        {SF_FORMAT_IRCAM, "IRCAM"},
    {SF_FORMAT_PAF, "PAF"},        {SF_FORMAT_MAT4, "MAT4"},
    {SF_FORMAT_MAT5, "MAT5"},      {SF_FORMAT_PVF, "PVF"},
    {SF_FORMAT_XI, "XI"},          {SF_FORMAT_HTK, "HTK"},
    {SF_FORMAT_SDS, "SDS"},        {SF_FORMAT_AVR, "AVR"},
    {SF_FORMAT_SD2, "Sound Designer II"}, {SF_FORMAT_WVE, "WVE"},
    {SF_FORMAT_MPC2K, "MPC2000"},
};

// The coding is looked at before the container because it says more: Vorbis in an Ogg file gives
// "Ogg Vorbis", while FLAC in an Ogg file matches no case and falls through to the table's "Ogg".
// The result is a string literal, so the source can keep the bare pointer.
PCSZ NameOfFormat(int iFormat) {
  YM_GUARD("NameOfFormat");
  switch (iFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_VORBIS: return "Ogg Vorbis";
    case SF_FORMAT_OPUS: return "Ogg Opus";
    case SF_FORMAT_MPEG_LAYER_I: return "MPEG layer I";
    case SF_FORMAT_MPEG_LAYER_II: return "MPEG layer II";
    case SF_FORMAT_MPEG_LAYER_III: return "MP3";
    default: break;
  }
  for (const CONTAINERNAME& c : kContainers)
    if (c.iType == (iFormat & SF_FORMAT_TYPEMASK)) return c.pszName;
  return "audio";
}

}  // namespace

// Once the object holds the handle, each early return destroys it and so closes the file. The
// destructor's StopAhead does not block then, since fAheadGone starts out true.
std::unique_ptr<CSndSource> CSndSource::Open(PCSZ pszName) {
  YM_GUARD("CSndSource::Open");
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  SNDFILE* psf = sf_open(pszName, SFM_READ, &info);
  if (!psf) return nullptr;
  std::unique_ptr<CSndSource> p(new CSndSource);
  p->reader.psf = psf;  // closed by the destructor from here on
  // The channel limit keeps the cast to USHORT exact and the frame size at 1024 x 8 = 8192 bytes
  // at most, so a block still holds at least 32 frames.
  if (info.channels <= 0 || info.channels > 1024 || info.samplerate <= 0 || info.frames < 0)
    return nullptr;

  // Chooses the sample type asked of libsndfile and the width handed out. usTag is set only for
  // the float forms; the others keep its default of 1.
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      p->convert = Convert::U8, p->usBits = 8;
      break;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_16:
      p->convert = Convert::S16, p->usBits = 16;
      break;
    case SF_FORMAT_PCM_24:
    // 20-bit samples go out as 24-bit ones: libsndfile scales them to the top of an int, so the
    // extra low bits are 0.
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_DWVW_24:
      p->convert = Convert::S24, p->usBits = 24;
      break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
      p->convert = Convert::S32, p->usBits = 32;
      break;
    case SF_FORMAT_FLOAT:
      p->convert = Convert::F32, p->usBits = 32, p->usTag = 3;
      break;
    case SF_FORMAT_DOUBLE:
      p->convert = Convert::F64, p->usBits = 64, p->usTag = 3;
      break;
    default:  // lossy codings, ADPCM, GSM, µ-law and A-law
      p->convert = Convert::Rounded16, p->usBits = 16;
      break;
  }
  p->strName = pszName;
  p->usChannels = static_cast<USHORT>(info.channels);
  p->ulRate = static_cast<ULONG>(info.samplerate);
  p->ulAlign = ULONG(p->usBits / 8) * p->usChannels;
  p->ullFrames = static_cast<ULONGLONG>(info.frames);
  // Checked by division because the product on the next line could wrap. ulAlign is at least 1
  // here.
  if (p->ullFrames > ~0ull / p->ulAlign) return nullptr;
  p->qwDataSize = _qword(p->ullFrames * p->ulAlign);
  p->pszFormat = NameOfFormat(info.format);
  // Blocks hold whole frames: 24-bit stereo has 6-byte frames, so 262144 / 6 gives 43690 frames
  // and a cbBlock of 262140.
  p->cBlockFrames = BLOCK_BYTES / p->ulAlign ? BLOCK_BYTES / p->ulAlign : 1;
  p->cbBlock = p->cBlockFrames * p->ulAlign;
  // The decoder's frames: shorts, ints, floats or doubles.
  ULONG cbSample = p->convert == Convert::U8 || p->convert == Convert::S16 ? 2
                   : p->convert == Convert::F64                            ? 8
                                                                          : 4;
  // Sized apart from cbBlock because the decoder's samples can be wider than those handed out: 4
  // bytes against 3 for 24-bit, 2 against 1 for 8-bit.
  p->cbScratch = size_t(p->cBlockFrames) * p->usChannels * cbSample;
  p->reader.scratch.resize(p->cbScratch);
  // Must come last: the thread reads the fields set above without a lock.
  p->StartAhead();
  return p;
}

// The thread has to be out of its loop before any member goes away. It closes its own handle, so
// only the reader's is left to close here.
CSndSource::~CSndSource() {
  YM_GUARD("CSndSource::~CSndSource");
  StopAhead();
  if (reader.psf) sf_close(reader.psf);
}

// Runs without mtxCache, possibly in both threads at once. That works because it changes only the
// caller's decoder and claimed slot, and otherwise reads fields fixed after Open.
ULONG CSndSource::Decode(DECODER& decoder, ULONGLONG ullBlock, SLOT& slot,
                         ULONGLONG* pullNs) const {
  YM_GUARD("CSndSource::Decode");
  const auto tStart = std::chrono::steady_clock::now();
  *pullNs = 0;
  const ULONGLONG ullFirst = ullBlock * cBlockFrames;
  if (ullFirst >= ullFrames) return 0;
  if (ullFirst != decoder.ullNextFrame) {
    // A forward reader never seeks; a seek that fails leaves the decoder's
    // position unknown, so that the next block seeks again.
    decoder.ullNextFrame = ~0ull;
    if (sf_seek(decoder.psf, static_cast<sf_count_t>(ullFirst), SEEK_SET) != sf_count_t(ullFirst))
      return 0;
    decoder.ullNextFrame = ullFirst;
  }
  // The last block may be short: with 100000 frames and 43690 per block, block 2 starts at frame
  // 87380 and wants 12620.
  ULONGLONG ullWant = ullFrames - ullFirst;
  if (ullWant > cBlockFrames) ullWant = cBlockFrames;
  const ULONG cFrames = ReadFrames(decoder, static_cast<ULONG>(ullWant));
  // Counts the frames delivered, not those wanted, so after a short read the next full block no
  // longer matches the position and seeks.
  decoder.ullNextFrame += cFrames;
  if (cFrames == 0) return 0;
  // The buffer grows to a full block on first use and is kept when the slot is claimed again.
  // Running out of memory here throws with the slot still marked as decoding.
  if (slot.bytes.size() < cbBlock) slot.bytes.resize(cbBlock);
  ConvertFrames(decoder, cFrames, slot.bytes.data());
  *pullNs = static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - tStart)
                                       .count());
  return cFrames * ulAlign;
}

// cFrames must not exceed cBlockFrames, the room in scratch. The readf calls count frames, not
// single samples.
ULONG CSndSource::ReadFrames(DECODER& decoder, ULONG cFrames) const {
  YM_GUARD("CSndSource::ReadFrames");
  sf_count_t c = 0;
  SNDFILE* psf = decoder.psf;
  void* pv = decoder.scratch.data();
  switch (convert) {
    case Convert::U8:
    case Convert::S16: c = sf_readf_short(psf, static_cast<short*>(pv), cFrames); break;
    case Convert::S24:
    case Convert::S32: c = sf_readf_int(psf, static_cast<int*>(pv), cFrames); break;
    case Convert::F32:
    // Lossy codings are read as floats so that peaks beyond full scale reach the clipping in
    // ConvertFrames.
    case Convert::Rounded16: c = sf_readf_float(psf, static_cast<float*>(pv), cFrames); break;
    case Convert::F64: c = sf_readf_double(psf, static_cast<double*>(pv), cFrames); break;
  }
  return c > 0 ? static_cast<ULONG>(c) : 0;
}

void CSndSource::ConvertFrames(const DECODER& decoder, ULONG cFrames, PBYTE pbOut) const {
  YM_GUARD("CSndSource::ConvertFrames");
  const size_t cSamples = size_t(cFrames) * usChannels;
  const void* pv = decoder.scratch.data();
  switch (convert) {
    case Convert::U8: {
      const short* ps = static_cast<const short*>(pv);
      // The 8-bit value sits in the short's high byte: -32768 becomes 0, 0 becomes 128 and 32512
      // becomes 255.
      for (size_t i = 0; i < cSamples; i++) pbOut[i] = static_cast<BYTE>((ps[i] >> 8) + 128);
      break;
    }
    // These samples already have their final width and are copied in the machine's byte order,
    // which makes the stream little-endian on a little-endian machine.
    case Convert::S16:
    case Convert::F32:
    case Convert::S32:
    case Convert::F64:
      std::memcpy(pbOut, pv, cSamples * (usBits / 8));
      break;
    case Convert::S24: {
      const int* pi = static_cast<const int*>(pv);
      for (size_t i = 0; i < cSamples; i++, pbOut += 3) {
        // The 24 bits fill the top of the int, so the lowest byte is dropped: 0x12345600 is
        // written as 56 34 12. Unsigned keeps the shifts free of the sign.
        const unsigned u = static_cast<unsigned>(pi[i]);
        pbOut[0] = static_cast<BYTE>(u >> 8);
        pbOut[1] = static_cast<BYTE>(u >> 16);
        pbOut[2] = static_cast<BYTE>(u >> 24);
      }
      break;
    }
    case Convert::Rounded16: {
      const float* pf = static_cast<const float*>(pv);
      for (size_t i = 0; i < cSamples; i++) {
        // Scaling by 32768 makes 0.5 into 16384, but 1.0 into 32768, one more than a short holds,
        // hence the upper limit below.
        double d = std::nearbyint(double(pf[i]) * 32768.0);
        if (!(d > -32768.0)) d = -32768.0;  // NaN too
        if (d > 32767.0) d = 32767.0;
        const short s = static_cast<short>(d);
        std::memcpy(pbOut + 2 * i, &s, 2);
      }
      break;
    }
  }
}
