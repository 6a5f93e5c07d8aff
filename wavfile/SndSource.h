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
// block mode) decodes each block once.
//
// Decode-ahead: a thread of the object (regular priority, its own decoder on
// its own handle of the file) decodes the blocks that the reader will need
// next into the cache: after a read forwards the block that follows, after
// one backwards the block before, after Expect (a new position) the block
// there and its neighbour in the play direction. So the reader (the mixer's
// filling thread) normally only copies. It decodes a block itself, with its
// own decoder, only when the block is neither cached nor being decoded; one
// that the thread is decoding it waits for at most as long as a block takes
// to decode (the running average of both decoders; before the first block
// is timed it does not wait), then decodes it itself.
//
// Threads and locks: Read and Expect come from one reader at a time (CWav
// serialises them under its mutex); the reader's decoder is used only there.
// The decode-ahead thread alone uses its decoder. Everything else (the slots'
// states, the wishes, the counters) is under mtxCache, which is held for
// bookkeeping and for copying out of a slot, never while decoding. Lock
// order: CWav's mutex, then mtxCache; the decode-ahead thread takes only
// mtxCache. A slot being decoded belongs to its decoder until it is
// published, so its bytes are written without the lock.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "_qword.h"
#include "os2def.h"

struct sf_private_tag;

class CSndSource {
 public:
  enum : ULONG {
    BLOCK_BYTES = 0x40000,  // 256 KiB of decoded samples per block
    CACHE_BLOCKS = 8,
    AHEAD_WISHES = 2,       // blocks the decode-ahead is asked for at a time
  };

  // Opens pszName for reading; null when libsndfile cannot decode it (or
  // its format has no channels, no rate or more frames than positions).
  // Starts the decode-ahead thread, idle until a read or Expect (without
  // it, when no thread can be made or the file cannot be opened again, the
  // reader decodes every block itself).
  static std::unique_ptr<CSndSource> Open(PCSZ pszName);
  // Ends the decode-ahead thread (it finishes the block it is decoding).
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
  // decodes short). Asks the decode-ahead for the block after the read (a
  // read below the last one: the block before it).
  ULONG Read(_qword qwPos, PBYTE pb, ULONG cb);
  // The reader goes on from qwPos (a seek): the decode-ahead is asked for
  // the block there and the next one in the play direction.
  void Expect(_qword qwPos);

  // Blocks decoded since the open, by both decoders (each miss of the cache
  // decodes one).
  ULONG BlocksDecoded() const;
  // Of these, the blocks that the reader decoded itself (in Read).
  ULONG BlocksDecodedByReader() const;
  // Bytes of decoded samples one block holds.
  ULONG BlockBytes() const { return cbBlock; }
  // Whether the decode-ahead thread runs, and its ID (0: none was made).
  bool DecodesAhead();
  TID AheadThreadId() const { return tidAhead; }
  // Waits until the decode-ahead has decoded every block asked for (or up
  // to ulTimeoutMs); true when it has. For tests and benchmarks that stand
  // in for the time a player leaves between buffers.
  bool WaitAheadIdle(ULONG ulTimeoutMs);

 private:
  // How the decoded frames become the bytes handed out.
  enum class Convert : unsigned char { U8, S16, S24, S32, F32, F64, Rounded16 };
  enum class SlotState : unsigned char { Empty, Decoding, Ready };
  struct SLOT {
    SlotState state = SlotState::Empty;
    ULONGLONG ullBlock = ~0ull;  // block number held or being decoded
    ULONG cb = 0;                // bytes of it (the last block may be short)
    ULONGLONG ullUsed = 0;       // use counter of the last hit
    std::vector<BYTE> bytes;
  };
  // One libsndfile handle of the file, with its position and the frames as
  // it gives them.
  struct DECODER {
    sf_private_tag* psf = nullptr;
    ULONGLONG ullNextFrame = 0;
    std::vector<BYTE> scratch;
  };

  CSndSource() = default;
  ULONGLONG BlockCount() const { return (ullFrames + cBlockFrames - 1) / cBlockFrames; }

  // Cache (SndCache.cpp); the ...Locked functions need mtxCache held.
  SLOT* FindLocked(ULONGLONG ullBlock);
  // An empty slot, else the least recently used ready one (never one being
  // decoded), marked as decoding ullBlock.
  SLOT& ClaimLocked(ULONGLONG ullBlock);
  // Makes a claimed slot that cb decoded bytes fill ready; one that another
  // decoder has published meanwhile (or cb 0) leaves it empty. Counts the
  // block, takes its time into the average and wakes the reader's wait.
  void PublishLocked(SLOT& slot, ULONG cb, ULONGLONG ullNs);
  // Decodes block ullBlock with decoder into slot (claimed); returns its
  // bytes, 0 when the block cannot be decoded. Takes no lock; *pullNs gets
  // the time it took.
  ULONG Decode(DECODER& decoder, ULONGLONG ullBlock, SLOT& slot, ULONGLONG* pullNs) const;
  ULONG ReadFrames(DECODER& decoder, ULONG cFrames) const;
  // Converts cFrames decoded frames of scratch to pbOut.
  void ConvertFrames(const DECODER& decoder, ULONG cFrames, PBYTE pbOut) const;
  // Copies from block ullBlock (byte ibIn on) into pb: from the cache, the
  // decode-ahead, or decoded here. Returns the bytes copied (0: the block
  // does not decode).
  ULONG CopyBlock(std::unique_lock<std::mutex>& lock, ULONGLONG ullBlock, ULONG ibIn, PBYTE pb,
                  ULONG cb);

  // Decode-ahead (SndAhead.cpp).
  void StartAhead();
  void StopAhead();
  static void AheadThread(CSndSource* pSource);
  void RunAhead();
  // The next block asked for that is neither cached nor being decoded, or
  // all ones; drops the ones it passes, and with fTake the one it returns.
  ULONGLONG NextWishLocked(bool fTake);
  // Asks for block ullFirst and its neighbour in the play direction.
  void WishLocked(ULONGLONG ullFirst);

  // Fixed after Open.
  std::string strName;
  Convert convert = Convert::S16;
  USHORT usTag = 1, usBits = 16, usChannels = 0;
  ULONG ulRate = 0, ulAlign = 0;
  ULONGLONG ullFrames = 0;       // frames of the stream
  ULONG cBlockFrames = 0;        // frames per block
  ULONG cbBlock = 0;
  size_t cbScratch = 0;          // bytes of one block as the decoder gives it
  _qword qwDataSize;
  PCSZ pszFormat = "";

  DECODER reader;                // used in Open and Read only
  DECODER ahead;                 // used by the decode-ahead thread only

  mutable std::mutex mtxCache;
  std::condition_variable cvAhead;    // wishes or the stop for the thread
  std::condition_variable cvPublish;  // a slot published
  SLOT aSlots[CACHE_BLOCKS];
  ULONGLONG ullUseCounter = 0;
  ULONGLONG aullWishes[AHEAD_WISHES] = {~0ull, ~0ull};  // all ones: none
  ULONGLONG ullAheadFailed = ~0ull;  // the block the thread last failed on
  bool fBackward = false;            // the play direction of the last reads
  ULONGLONG ullLastRead = 0;         // position of the last read
  bool fStop = false;
  bool fAheadBusy = false;           // the thread is decoding
  bool fAheadGone = true;            // the thread has left its loop (or never ran)
  ULONGLONG ullAverageNs = 0;        // the running average of a block's decoding
  ULONG cDecoded = 0, cDecodedByReader = 0;
  TID tidAhead = 0;                  // written before the thread is asked for anything
};
