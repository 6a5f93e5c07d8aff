// Reading files that libsndfile decodes through CWav, as the play path does:
//   Decoded/Forward/flac, Decoded/Forward/mp3
//       8192-byte reads from the start to the end (speed 1 forwards)
//   Decoded/Backward/flac, Decoded/Backward/mp3
//       8192-byte reads from the end to the start, each one buffer before the
//       last (speed 1 backwards): every block of the cache is decoded once
//   Decoded/PacedForward/flac, ..., Decoded/PacedBackward/mp3
//       the same, with the decode-ahead left idle between two reads (the
//       time a player leaves between buffers); only the reads are timed:
//       what the filling thread spends
// Five minutes of 44100 Hz 16-bit stereo, made once per user by SoX (FLAC)
// and ffmpeg (MP3). Counters: x_realtime (seconds of audio per second of
// reading), blocks (blocks decoded per pass, by both decoders),
// reader_blocks (of these, by the reading thread itself), read_us_max (the
// longest read, microseconds), reads_over_100us (per pass), cache_KiB (decoded bytes the cache
// holds at most).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "SndSource.h"
#include "Wav.h"

namespace {

const ULONG kBuffer = 8192;
const double kSeconds = 300;

std::string File(const std::string& strExt) {
  const std::string strDir = "/tmp/sonilo-bench-decoded-" + std::to_string(getuid());
  mkdir(strDir.c_str(), 0700);
  const std::string strWav = strDir + "/five.wav", strFile = strDir + "/five." + strExt;
  struct stat st;
  if (stat(strWav.c_str(), &st) != 0)
    std::system(("sox -n -r 44100 -c 2 -b 16 '" + strWav + "' synth " + std::to_string(kSeconds) +
                 " sine 300-3000 sine 500 synth pinknoise amod 0.2 gain -4").c_str());
  if (stat(strFile.c_str(), &st) != 0) {
    if (strExt == "flac")
      std::system(("sox '" + strWav + "' '" + strFile + "'").c_str());
    else
      std::system(("ffmpeg -nostdin -loglevel error -i '" + strWav + "' '" + strFile + "'").c_str());
  }
  return strFile;
}

void Read(benchmark::State& state, const char* pszExt, bool fBackward, bool fPaced = false) {
  const std::string strFile = File(pszExt);
  std::vector<BYTE> buffer(kBuffer);
  ULONG cBlocks = 0, cReaderBlocks = 0;
  double dAudio = 0, dMaxUs = 0;
  ULONG cSlowReads = 0;
  for (auto _ : state) {
    CWav wav;
    ULONG ulBits = 0, ulRate = 0, ulTag = 0, ulChannels = 0;
    try {
      wav.Open(strFile.c_str(), WAV_MODE_READ, 0, 0u, &ulBits, &ulRate, &ulTag, &ulChannels);
    } catch (const CString& e) {
      state.SkipWithError(e.Text());
      return;
    }
    const ULONGLONG ullSize = wav.qwDataSize.Ull();
    CSndSource& src = *wav.pDecoded;
    double dReads = 0;
    // One buffer; paced: timed alone, after the decode-ahead has done its work.
    auto Fill = [&](ULONGLONG ullPos) {
      if (fPaced) src.WaitAheadIdle(60000);
      const auto tStart = std::chrono::steady_clock::now();
      wav.SetPos(_qword(ullPos));
      const ULONG cb = wav.Read(buffer.data(), kBuffer);
      const double dUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - tStart).count();
      dReads += dUs;
      if (dUs > dMaxUs) dMaxUs = dUs;
      if (dUs > 100) ++cSlowReads;
      return cb;
    };
    wav.SetPos(_qword(fBackward ? ullSize : 0));  // where playing starts
    if (!fBackward) {
      for (ULONGLONG ullPos = 0; Fill(ullPos) == kBuffer; ullPos += kBuffer) {
      }
    } else {
      for (ULONGLONG ullPos = ullSize; ullPos > 0;) {
        ullPos = ullPos > kBuffer ? ullPos - kBuffer : 0;
        Fill(ullPos);
      }
    }
    if (fPaced) state.SetIterationTime(dReads / 1e6);
    cBlocks = src.BlocksDecoded();
    cReaderBlocks = src.BlocksDecodedByReader();
    dAudio += static_cast<double>(ullSize) / wav.BlockAlign() / ulRate;
    state.counters["cache_KiB"] = double(CSndSource::CACHE_BLOCKS) * wav.pDecoded->BlockBytes() / 1024;
  }
  state.counters["blocks"] = cBlocks;
  state.counters["reader_blocks"] = cReaderBlocks;
  state.counters["read_us_max"] = dMaxUs;
  state.counters["reads_over_100us"] = double(cSlowReads) / double(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(dAudio, benchmark::Counter::kIsRate);
}

void ForwardFlac(benchmark::State& s) { Read(s, "flac", false); }
void ForwardMp3(benchmark::State& s) { Read(s, "mp3", false); }
void BackwardFlac(benchmark::State& s) { Read(s, "flac", true); }
void BackwardMp3(benchmark::State& s) { Read(s, "mp3", true); }
void PacedForwardFlac(benchmark::State& s) { Read(s, "flac", false, true); }
void PacedForwardMp3(benchmark::State& s) { Read(s, "mp3", false, true); }
void PacedBackwardFlac(benchmark::State& s) { Read(s, "flac", true, true); }
void PacedBackwardMp3(benchmark::State& s) { Read(s, "mp3", true, true); }

}  // namespace

BENCHMARK(ForwardFlac)->Name("Decoded/Forward/flac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ForwardMp3)->Name("Decoded/Forward/mp3")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BackwardFlac)->Name("Decoded/Backward/flac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BackwardMp3)->Name("Decoded/Backward/mp3")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PacedForwardFlac)->Name("Decoded/PacedForward/flac")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(PacedForwardMp3)->Name("Decoded/PacedForward/mp3")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(PacedBackwardFlac)->Name("Decoded/PacedBackward/flac")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(PacedBackwardMp3)->Name("Decoded/PacedBackward/mp3")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_MAIN();
