// CPU of the program while it draws the panel on a real terminal: it
// records (or plays) paced in real time with the level meter ("/sp") in a
// tmux pane for 30 s; the shell's "times" gives the program's user and
// system time. Goal: below 1 % of one core.
//   RecordPanelCpu: "/r /sp /ct:30" from the simulated device, which loops
//                   one second of a tone from a file (a device that computes
//                   no sines, as a real one).
//   RecordNoMeterCpu: the same without the meter, to tell its share.
//   PlayPanelCpu:   a 30 s file played into the simulated device with "/sp".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kSeconds = 30;

std::string ReadFile(const std::string& strPath) {
  std::ifstream f(strPath);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// "0m1.250s" in seconds.
double Minutes(const std::string& s) {
  double dMin = 0, dSec = 0;
  std::sscanf(s.c_str(), "%lfm%lfs", &dMin, &dSec);
  return dMin * 60 + dSec;
}

void Put32(std::ofstream& f, uint32_t ul) {
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>(ul >> (8 * i)));
}

// One second of a 440 Hz tone at 0.6 of full scale, 16-bit stereo.
std::vector<char> ToneSecond() {
  std::vector<char> second(176400);
  for (int i = 0; i < 44100; ++i) {
    int16_t s = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    for (int c = 0; c < 2; ++c) {
      second[4 * i + 2 * c] = static_cast<char>(s & 0xFF);
      second[4 * i + 2 * c + 1] = static_cast<char>((s >> 8) & 0xFF);
    }
  }
  return second;
}

void WriteRaw(const std::string& strPath) {
  std::ofstream f(strPath, std::ios::binary);
  std::vector<char> second = ToneSecond();
  f.write(second.data(), second.size());
}

void WriteTone(const std::string& strPath) {
  const uint32_t cbData = kSeconds * 176400u;
  std::ofstream f(strPath, std::ios::binary);
  f.write("RIFF", 4);
  Put32(f, cbData + 36);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put32(f, 0x00020001);  // PCM, 2 channels
  Put32(f, 44100);
  Put32(f, 176400);
  Put32(f, 0x00100004);  // block 4, 16 bits
  f.write("data", 4);
  Put32(f, cbData);
  std::vector<char> second = ToneSecond();
  for (int i = 0; i < kSeconds; ++i) f.write(second.data(), second.size());
}

struct PaneRun {
  double dCpuSeconds = -1;
  double dWallSeconds = 0;
  int iExit = -1;
};

// Runs the program in a 100 x 40 tmux pane until it ends by itself.
PaneRun RunInPane(const std::string& strDir, const std::string& strArgs,
                  const std::string& strDevices) {
  const std::string strSocket = "sonilo-bench-" + std::to_string(getpid());
  {
    std::ofstream script(strDir + "/run.sh");
    script << "cd '" << strDir << "'\n"
           << "LANG=C.UTF-8 SONILO_AUDIO_DEVICES='" << strDevices << "' '" << SONILO_BIN << "' "
           << strArgs << " 2>err\n"
           << "echo $? > rc\n"
           << "times > times\n"
           << "echo done > done\n";
  }
  PaneRun r;
  auto tStart = std::chrono::steady_clock::now();
  const std::string strTmux = "tmux -L " + strSocket + " ";
  if (std::system((strTmux + "-f /dev/null new-session -d -x 100 -y 40 'sh " + strDir +
                   "/run.sh; sleep 5'").c_str()) != 0)
    return r;
  for (int i = 0; i < 10 * (kSeconds + 30) && ReadFile(strDir + "/done").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  r.dWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  if (std::system((strTmux + "kill-server 2>/dev/null").c_str()) != 0) {
  }
  // "times": the shell's own line, then the children's user and system.
  std::istringstream lines(ReadFile(strDir + "/times"));
  std::string strShell, strChildren;
  std::getline(lines, strShell);
  std::getline(lines, strChildren);
  std::istringstream words(strChildren);
  std::string strUser, strSystem;
  if (words >> strUser >> strSystem) r.dCpuSeconds = Minutes(strUser) + Minutes(strSystem);
  r.iExit = std::atoi(ReadFile(strDir + "/rc").c_str());
  return r;
}

std::string TempDir() {
  char sz[] = "/tmp/sonilo-panel-bench-XXXXXX";
  return mkdtemp(sz) ? std::string(sz) : std::string("/tmp");
}

void Report(benchmark::State& state, const PaneRun& r, int iExpectedExit) {
  if (r.dCpuSeconds < 0 || r.iExit != iExpectedExit) {
    state.SkipWithError("the run failed (no tmux, or the program did not end as expected)");
    return;
  }
  state.SetIterationTime(r.dWallSeconds);
  state.counters["cpu_s"] = r.dCpuSeconds;
  state.counters["cpu_percent"] = 100.0 * r.dCpuSeconds / kSeconds;
}

void Record(benchmark::State& state, const std::string& strOptions) {
  for (auto _ : state) {
    std::string strDir = TempDir();
    WriteRaw(strDir + "/tone.raw");
    PaneRun r = RunInPane(strDir, "/r " + strOptions + " /ct:" + std::to_string(kSeconds) + " paced",
                          "sim:capture=" + strDir + "/tone.raw,loop=1,pace=real");
    Report(state, r, 0);
    if (std::system(("rm -rf '" + strDir + "'").c_str()) != 0) {
    }
  }
}

void RecordPanelCpu(benchmark::State& state) { Record(state, "/sp"); }
BENCHMARK(RecordPanelCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void RecordNoMeterCpu(benchmark::State& state) { Record(state, ""); }
BENCHMARK(RecordNoMeterCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void PlayPanelCpu(benchmark::State& state) {
  for (auto _ : state) {
    std::string strDir = TempDir();
    WriteTone(strDir + "/tone.wav");
    PaneRun r = RunInPane(strDir, "/sp tone.wav", "sim:pace=real");
    Report(state, r, 0);
    if (std::system(("rm -rf '" + strDir + "'").c_str()) != 0) {
    }
  }
}
BENCHMARK(PlayPanelCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
