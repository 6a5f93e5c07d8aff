// CSndSource: the samples of a file that libsndfile decodes (FLAC, Ogg
// Vorbis and Opus, MP3, AIFF/AIFC, CAF, W64, RF64 and the WAV codings that
// the native reader does not take), handed out as a stream of little-endian
// PCM bytes with byte positions, like the data of a WAV file.
//
// Lossless integer data keeps its width (8-bit as unsigned, 16, 24 packed in
// 3 bytes, 32); float and double stay IEEE float. Everything else (Vorbis,
// Opus, MP3, ADPCM, GSM, µ-law and A-law outside WAV) becomes 16-bit signed
// samples, rounded from the decoder's floats and clipped to full scale.
//
// Decoded data is kept in a cache of CACHE_BLOCKS blocks of about
// BLOCK_BYTES each (whole frames), the least recently used replaced first:
// a reader that steps backwards or repeats a window (backward playing,
// block mode) decodes each block once, and a forward reader decodes
// block after block without seeking. No lock: the owner (CWav) serialises
// the calls under its mutex.
#pragma once

#include <memory>
#include <vector>

#include "_qword.h"
#include "os2def.h"

struct sf_private_tag;

class CSndSource {
 public:
  enum : ULONG {
    BLOCK_BYTES = 0x40000,  // 256 KiB of decoded samples per block
    CACHE_BLOCKS = 8,
  };

  // Opens pszName for reading; null when libsndfile cannot decode it (or
  // its format has no channels, no rate or more frames than positions).
  static std::unique_ptr<CSndSource> Open(PCSZ pszName);
  ~CSndSource();
  CSndSource(const CSndSource&) = delete;
  CSndSource& operator=(const CSndSource&) = delete;

  // The PCM form of the samples handed out.
  USHORT Tag() const { return usTag; }  // 1 PCM, 3 IEEE float
  USHORT Bits() const { return usBits; }
  USHORT Channels() const { return usChannels; }
  ULONG Rate() const { return ulRate; }
  ULONG BlockAlign() const { return ulAlign; }
  // Bytes of the whole stream (frames x block align).
  _qword DataSize() const { return qwDataSize; }
  // What the file is ("FLAC", "Ogg Vorbis", ...).
  PCSZ FormatName() const { return pszFormat; }

  // Copies up to cb bytes of the stream from byte qwPos on into pb; returns
  // the bytes delivered (fewer at the end of the stream or of a file that
  // decodes short).
  ULONG Read(_qword qwPos, PBYTE pb, ULONG cb);

  // Blocks decoded since the open (each miss of the cache decodes one).
  ULONG BlocksDecoded() const { return cDecoded; }
  // Bytes of decoded samples one block holds.
  ULONG BlockBytes() const { return cbBlock; }

 private:
  // How the decoded frames become the bytes handed out.
  enum class Convert : unsigned char { U8, S16, S24, S32, F32, F64, Rounded16 };
  struct SLOT {
    ULONGLONG ullBlock = ~0ull;  // block number held; all ones: empty
    ULONG cb = 0;                // bytes of it (the last block may be short)
    ULONGLONG ullUsed = 0;       // use counter of the last hit
    std::vector<BYTE> bytes;
  };

  CSndSource() = default;
  // The slot that holds block ullBlock, decoded on a miss; null when the
  // block cannot be decoded.
  SLOT* Block(ULONGLONG ullBlock);
  bool Decode(ULONGLONG ullBlock, SLOT& slot);
  // Converts cFrames decoded frames of the scratch buffer to pbOut.
  void ConvertFrames(ULONG cFrames, PBYTE pbOut) const;
  ULONG ReadFrames(ULONG cFrames);

  sf_private_tag* psf = nullptr;
  Convert convert = Convert::S16;
  USHORT usTag = 1, usBits = 16, usChannels = 0;
  ULONG ulRate = 0, ulAlign = 0;
  ULONGLONG ullFrames = 0;       // frames of the stream
  ULONGLONG ullNextFrame = 0;    // the decoder's position
  ULONG cBlockFrames = 0;        // frames per block
  ULONG cbBlock = 0;
  _qword qwDataSize;
  PCSZ pszFormat = "";
  ULONGLONG ullUseCounter = 0;
  ULONG cDecoded = 0;
  SLOT aSlots[CACHE_BLOCKS];
  std::vector<BYTE> scratch;     // one block of frames as the decoder gives them
};
