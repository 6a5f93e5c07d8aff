// The decode-ahead of files that libsndfile decodes: with the time a player
// leaves between its buffers (here: a wait until the decode-ahead is idle),
// the reader decodes no block itself, forwards, backwards and after seeks,
// and every block is decoded once; read at once after a seek or at full
// speed, the bytes stay those of the file; a close while a block is being
// decoded ends the thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SndSource.h"
#include "WavFixture.h"

namespace {

const ULONG kBuffer = 8192;
const ULONG kIdleMs = 20000;  // a bound for a stuck thread, never reached when it works

bool Shell(const std::string& str) { return std::system((str + " >/dev/null 2>&1").c_str()) == 0; }

class SndAhead : public WavDir {
 protected:
  void SetUp() override {
    WavDir::SetUp();
    if (!Shell("sox --version") || !Shell("ffmpeg -version"))
      GTEST_SKIP() << "SoX or ffmpeg is not installed";
    // 15 s of 44100 Hz 16-bit stereo: 11 blocks, more than the cache holds.
    ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 '" + Path("src.wav") +
                      "' synth 15 sine 300-3000 sine 500 synth pinknoise amod 0.2 gain -4"));
  }
  // The file in kind ("flac", "mp3") and its samples as another tool decodes
  // them (FLAC: SoX) or as this program decodes them forwards in odd pieces
  // (MP3, whose decoders differ in their rounding).
  std::string Make(const std::string& strKind, std::string* pstrSamples) {
    const std::string strFile = Path("x." + strKind);
    if (strKind == "flac") {
      EXPECT_TRUE(Shell("sox '" + Path("src.wav") + "' '" + strFile + "'"));
      EXPECT_TRUE(Shell("sox '" + strFile + "' -t raw -e signed -b 16 '" + Path("ref.raw") + "'"));
      std::ifstream in(Path("ref.raw"), std::ios::binary);
      pstrSamples->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      EXPECT_TRUE(Shell("ffmpeg -nostdin -i '" + Path("src.wav") + "' '" + strFile + "'"));
      CWav wav;
      Open(wav, strFile);
      std::vector<BYTE> piece(12345);
      pstrSamples->clear();
      for (;;) {
        const ULONG cb = wav.Read(piece.data(), static_cast<ULONG>(piece.size()));
        pstrSamples->append(reinterpret_cast<const char*>(piece.data()), cb);
        if (cb < piece.size()) break;
      }
    }
    return strFile;
  }
  static void Open(CWav& wav, const std::string& strFile) {
    ULONG ulBits = 0, ulRate = 0, ulTag = 0, ulChannels = 0;
    wav.Open(strFile.c_str(), WAV_MODE_READ, 0, 0u, &ulBits, &ulRate, &ulTag, &ulChannels);
    ASSERT_NE(wav.pDecoded, nullptr);
    ASSERT_TRUE(wav.pDecoded->DecodesAhead());
  }
  static ULONGLONG Blocks(CWav& wav) {
    return (wav.qwDataSize.Ull() + wav.pDecoded->BlockBytes() - 1) / wav.pDecoded->BlockBytes();
  }
  // One buffer at byte ullPos as the play path reads it (fIdle: after the
  // time between two buffers).
  static std::string ReadAt(CWav& wav, ULONGLONG ullPos, bool fIdle) {
    if (fIdle) {
      EXPECT_TRUE(wav.pDecoded->WaitAheadIdle(kIdleMs));
    }
    wav.SetPos(_qword(ullPos));
    std::vector<BYTE> buffer(kBuffer);
    const ULONG cb = wav.Read(buffer.data(), kBuffer);
    return std::string(reinterpret_cast<const char*>(buffer.data()), cb);
  }
};

TEST_F(SndAhead, ForwardAndBackwardPlayingDecodeAheadOfTheReader) {
  for (const char* pszKind : {"flac", "mp3"}) {
    SCOPED_TRACE(pszKind);
    std::string strSamples;
    const std::string strFile = Make(pszKind, &strSamples);
    for (const bool fBackward : {false, true}) {
      SCOPED_TRACE(fBackward ? "backwards" : "forwards");
      CWav wav;
      Open(wav, strFile);
      ASSERT_EQ(wav.qwDataSize.Ull(), strSamples.size());
      ASSERT_GT(Blocks(wav), ULONGLONG(CSndSource::CACHE_BLOCKS)) << "the file outgrows the cache";
      const ULONGLONG ullSize = wav.qwDataSize.Ull();
      std::string strPlayed;
      wav.SetPos(_qword(fBackward ? ullSize : 0));  // where playing starts, before the first buffer
      if (!fBackward) {
        for (ULONGLONG ullPos = 0; ullPos < ullSize; ullPos += kBuffer)
          strPlayed += ReadAt(wav, ullPos, true);
      } else {
        // Each buffer before the last, as backward playing reads them.
        for (ULONGLONG ullEnd = ullSize; ullEnd > 0;) {
          const ULONGLONG ullPos = ullEnd > kBuffer ? ullEnd - kBuffer : 0;
          strPlayed.insert(0, ReadAt(wav, ullPos, true).substr(0, ullEnd - ullPos));
          ullEnd = ullPos;
        }
      }
      EXPECT_TRUE(strPlayed == strSamples);
      EXPECT_EQ(wav.pDecoded->BlocksDecodedByReader(), 0u);
      EXPECT_EQ(wav.pDecoded->BlocksDecoded(), Blocks(wav)) << "each block decoded once";
    }
  }
}

TEST_F(SndAhead, ASeekIsDecodedAheadWithTheBlockAfterIt) {
  std::string strSamples;
  const std::string strFile = Make("flac", &strSamples);
  CWav wav;
  Open(wav, strFile);
  const ULONG cbBlock = wav.pDecoded->BlockBytes();
  const ULONGLONG ullLast = Blocks(wav) - 1;
  // Each seek lands a buffer before a block's end: the reads after it need
  // the block there and the next one in the play direction.
  const struct {
    const char* pszName;
    ULONGLONG ullBlock;
    bool fBackward;
  } kSeeks[] = {
      {"forwards into block 5", 5, false},   {"forwards into block 1", 1, false},
      {"backwards into block 9", 9, true},   {"backwards into block 3", 3, true},
      {"forwards into the last block", ullLast, false}, {"backwards into block 1", 1, true},
  };
  for (const auto& seek : kSeeks) {
    SCOPED_TRACE(seek.pszName);
    const ULONG cBefore = wav.pDecoded->BlocksDecodedByReader();
    const ULONGLONG ullBlockEnd = (seek.ullBlock + 1) * cbBlock;
    ULONGLONG ullPos = (seek.fBackward ? seek.ullBlock * cbBlock + kBuffer
                                       : (ullBlockEnd < strSamples.size() ? ullBlockEnd : strSamples.size()) - kBuffer);
    // The seek; backwards playing reads one buffer above first (the
    // direction comes from the reads).
    wav.SetPos(_qword(seek.fBackward ? ullPos + kBuffer : ullPos));
    if (seek.fBackward) ReadAt(wav, ullPos + kBuffer, true);
    for (int i = 0; i < 3; i++) {
      const ULONGLONG ullAt = ullPos;
      const std::string strRead = ReadAt(wav, ullAt, true);
      EXPECT_TRUE(strRead == strSamples.substr(ullAt, kBuffer)) << "read " << i;
      ullPos = seek.fBackward ? ullPos - kBuffer : ullPos + kBuffer;
      if (ullPos >= strSamples.size()) break;
    }
    EXPECT_EQ(wav.pDecoded->BlocksDecodedByReader(), cBefore) << "the reader decoded";
  }
}

// Read at once after seeks and straight through at full speed, the reader
// meets blocks that the decode-ahead is decoding: it waits for them or
// decodes them itself, and the bytes stay the file's.
TEST_F(SndAhead, ReadsThatOvertakeTheDecodeAheadGetTheFilesBytes) {
  for (const char* pszKind : {"flac", "mp3"}) {
    SCOPED_TRACE(pszKind);
    std::string strSamples;
    const std::string strFile = Make(pszKind, &strSamples);
    CWav wav;
    Open(wav, strFile);
    const ULONGLONG ullSize = strSamples.size();
    std::string strPlayed;
    for (ULONGLONG ullPos = 0; ullPos < ullSize; ullPos += kBuffer)
      strPlayed += ReadAt(wav, ullPos, false);
    EXPECT_TRUE(strPlayed == strSamples);
    for (ULONGLONG ullPos : {ullSize / 2, ullSize / 7, ullSize - 3 * kBuffer, ULONGLONG(4), ullSize / 3}) {
      ullPos -= ullPos % 4;
      EXPECT_TRUE(ReadAt(wav, ullPos, false) == strSamples.substr(ullPos, kBuffer)) << ullPos;
      EXPECT_TRUE(ReadAt(wav, ullPos + kBuffer, false) == strSamples.substr(ullPos + kBuffer, kBuffer));
    }
  }
}

// Closed (the source destroyed) just after a seek, while the thread decodes
// the block there: the close waits for that block only, and the thread has
// ended. So does a close while the thread is idle, or before it got any work.
TEST_F(SndAhead, CloseEndsTheThreadAlsoWhileItDecodes) {
  std::string strSamples;
  const std::string strFile = Make("mp3", &strSamples);
  for (int i = 0; i < 12; i++) {
    SCOPED_TRACE(i);
    TID tid = 0;
    {
      CWav wav;
      Open(wav, strFile);
      tid = wav.pDecoded->AheadThreadId();
      ASSERT_NE(tid, 0u);
      if (i % 3 != 2)  // the thread wakes to decode
        wav.SetPos(_qword(ULONGLONG(i) * 1000003 % strSamples.size() / 4 * 4));
      if (i % 3 == 1) wav.Close();  // else the destructor closes
    }
    // 0: it ended during the wait; 309: it had ended (294: it still runs).
    const APIRET rc = DosWaitThreadTimed(tid, 5000);
    EXPECT_TRUE(rc == NO_ERROR || rc == ERROR_INVALID_THREADID) << rc;
  }
}

}  // namespace
