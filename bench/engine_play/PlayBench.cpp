// Playing, side by side in one run:
//   PlayPath/SpeedOne        the play path alone (ReadHandler) at speed 1;
//                            goal: one hour of 44100 Hz stereo in 1 s
//   Program/SimFast          the whole program, one hour to the fast
//                            simulated device; goal: 1 s
//   Program/AlsaNull, Aplay/AlsaNull
//                            the program and aplay on ALSA's null device,
//                            the same hour; goal: at most 1.5 x aplay's CPU
//   PlayPath/HalfSpeedReal   speed 0.5, real mode, 16-bit stereo; goal: at
//                            least 1000 x real time
//   PlayPath/DoubleSpeedReal the same at speed 2.0
//   Program/PacedPanel       10 s paced in real time with the panel (on a
//                            pseudo terminal) and "/sp"; goal: under 1 % of
//                            one core, peak memory under 16 MiB
// Counters: cpu_s (CPU seconds of the child processes), audio_s (seconds of
// audio), x_realtime, cpu_pct, maxrss_MiB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleView.h"
#include "Record.h"

namespace {

const ULONG RATE = 44100;
const ULONG FRAME = 4;  // 16-bit stereo
const ULONG BUFFER = 8192;

// One directory per user for every run, so that the hour-long file (635 MB)
// is made once and not left behind again by each run.
std::string Dir() {
  static const std::string s = [] {
    std::string strDir = "/tmp/sonilo-bench-play-" + std::to_string(getuid());
    mkdir(strDir.c_str(), 0700);
    return strDir;
  }();
  return s;
}

std::string Le32(uint32_t ul) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(ul >> (8 * i));
  return s;
}
std::string Le16(uint16_t us) { return std::string{char(us & 0xFF), char(us >> 8)}; }

// Writes a 16-bit stereo WAV of cb data bytes of pseudo-random samples.
void WriteWav(const std::string& strPath, uint32_t cb) {
  std::ofstream out(strPath, std::ios::binary);
  out << "RIFF" << Le32(36 + cb) << "WAVEfmt " << Le32(16) << Le16(1) << Le16(2) << Le32(RATE)
      << Le32(RATE * FRAME) << Le16(FRAME) << Le16(16) << "data" << Le32(cb);
  std::vector<char> block(1 << 20);
  uint32_t x = 1;
  for (char& ch : block) ch = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  for (uint32_t left = cb; left;) {
    uint32_t c = left < block.size() ? left : static_cast<uint32_t>(block.size());
    out.write(block.data(), c);
    left -= c;
  }
}

// A 16-bit stereo WAV of dSeconds, made once. It is written under a name of
// this process and renamed when complete, so another run never finds half a
// file.
std::string WavFile(const std::string& strName, double dSeconds) {
  std::string strPath = Dir() + "/" + strName;
  std::ifstream probe(strPath);
  if (probe) return strPath;
  const std::string strPart = strPath + ".part" + std::to_string(getpid());
  WriteWav(strPart, static_cast<uint32_t>(dSeconds * RATE) * FRAME);
  std::rename(strPart.c_str(), strPath.c_str());
  return strPath;
}

struct ChildRun {
  double dWall = 0, dCpu = 0, dMaxRssMiB = 0;
  int iExit = -1;
};

// Runs argv with extra environment (standard input from /dev/null, output
// discarded) and measures it with wait4.
ChildRun RunChild(const std::vector<std::string>& vArgs, const std::vector<std::string>& vEnv) {
  ChildRun r;
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& s : vEnv) putenv(const_cast<char*>(s.c_str()));
    std::vector<char*> argv;
    for (const auto& s : vArgs) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int iStatus = 0;
  rusage ru{};
  wait4(pid, &iStatus, 0, &ru);
  r.dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.dCpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
           ru.ru_stime.tv_usec / 1e6;
  r.dMaxRssMiB = ru.ru_maxrss / 1024.0;
  r.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  return r;
}

void Report(benchmark::State& state, const ChildRun& r, double dAudio) {
  if (r.iExit != 0) state.SkipWithError("the child did not end with 0");
  state.SetIterationTime(r.dWall);
  state.counters["cpu_s"] = r.dCpu;
  state.counters["audio_s"] = dAudio;
  state.counters["x_realtime"] = dAudio / r.dWall;
  state.counters["cpu_pct"] = 100.0 * r.dCpu / r.dWall;
  state.counters["maxrss_MiB"] = r.dMaxRssMiB;
}

const double HOUR = 3600.0;

void BM_ProgramSimFast(benchmark::State& state) {
  std::string strFile = WavFile("Hour.wav", HOUR);
  for (auto _ : state)
    Report(state, RunChild({SONILO_BIN, strFile}, {"SONILO_VIO_NOTTY=1", "SONILO_AUDIO_DEVICES=sim:pace=fast"}), HOUR);
}

void BM_ProgramAlsaNull(benchmark::State& state) {
  std::string strFile = WavFile("Hour.wav", HOUR);
  for (auto _ : state)
    Report(state, RunChild({SONILO_BIN, strFile}, {"SONILO_VIO_NOTTY=1", "SONILO_AUDIO_DEVICES=null"}), HOUR);
}

void BM_AplayAlsaNull(benchmark::State& state) {
  std::string strFile = WavFile("Hour.wav", HOUR);
  for (auto _ : state) Report(state, RunChild({"aplay", "-q", "-D", "null", strFile}, {}), HOUR);
}

// Ten seconds in real time on a pseudo terminal (script(1)), so that the
// panel is drawn and updated, with the level meter.
void BM_ProgramPacedPanel(benchmark::State& state) {
  std::string strFile = WavFile("Ten.wav", 10.0);
  std::string strCommand = std::string(SONILO_BIN) + " /sp " + strFile;
  for (auto _ : state)
    Report(state,
           RunChild({"script", "-qfec", strCommand, "/dev/null"},
                    {"SONILO_AUDIO_DEVICES=sim:pace=real", "TERM=xterm", "COLUMNS=100", "LINES=40"}),
           10.0);
}

// The play path alone: ReadHandler over a one-minute file, rewound at its
// end, for an hour of buffers.
class CPlayer {
 public:
  explicit CPlayer(double dSpeed) {
    CRunOptions opt;
    opt.fNoCodePage = 1;
    setenv("SONILO_VIO_NOTTY", "1", 1);
    strFile = WavFile("Minute.wav", 60.0);
    rec = std::make_unique<CRecord>(opt, strFile.c_str(), YM_OPEN_PLAY, 0, 0, 200, 0, 0);
    rec->SetView(&ConsoleView());  // the snapshot stored as in a run with the panel
    ULONG ulBits = 16, ulRate = RATE, ulTag = 1, ulChannels = 2;
    rec->OpenFile(ulBits, ulRate, ulTag, ulChannels);
    rec->SetTimes(0.0, -1.0, -1.0);
    rec->ulMixBufSize = BUFFER;
    rec->memWork.SetLength(100 * BUFFER + 8 * FRAME);
    rec->fInteractive = 1;  // no end: the loop rewinds
    if (dSpeed != 1.0) rec->ViewSpeed(1, dSpeed);
  }
  // Fills buffers for dAudio seconds of output; returns the wall time.
  double Play(double dAudio) {
    std::vector<BYTE> ab(BUFFER);
    ULONGLONG cBuffers = static_cast<ULONGLONG>(dAudio * RATE * FRAME / BUFFER);
    const _qword qwNearEnd = rec->wav.qwDataSize - _qword(100u * BUFFER);
    auto t0 = std::chrono::steady_clock::now();
    for (ULONGLONG i = 0; i < cBuffers; i++) {
      rec->ReadHandler(ab.data(), BUFFER);
      if (rec->wav.GetBytePos() > qwNearEnd) rec->wav.SetPos(0u);
    }
    benchmark::DoNotOptimize(ab.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  std::string strFile;
  std::unique_ptr<CRecord> rec;
};

void BM_PlayPathSpeedOne(benchmark::State& state) {
  CPlayer player(1.0);
  for (auto _ : state) {
    double d = player.Play(HOUR);
    state.SetIterationTime(d);
    state.counters["audio_s"] = HOUR;
    state.counters["x_realtime"] = HOUR / d;
  }
}

// Speed 0.5 or 2.0 (state.range(0) / 1000), real mode: seconds of output.
void BM_PlayPathSpeedReal(benchmark::State& state) {
  CPlayer player(static_cast<double>(state.range(0)) / 1000.0);
  const double dAudio = 600.0;
  for (auto _ : state) {
    double d = player.Play(dAudio);
    state.SetIterationTime(d);
    state.counters["audio_s"] = dAudio;
    state.counters["x_realtime"] = dAudio / d;
  }
}

}  // namespace

BENCHMARK(BM_PlayPathSpeedOne)->Name("PlayPath/SpeedOne")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramSimFast)->Name("Program/SimFast")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramAlsaNull)->Name("Program/AlsaNull")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AplayAlsaNull)->Name("Aplay/AlsaNull")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayPathSpeedReal)->Name("PlayPath/HalfSpeedReal")->Arg(500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayPathSpeedReal)->Name("PlayPath/DoubleSpeedReal")->Arg(2000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramPacedPanel)->Name("Program/PacedPanel")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
