// Whole-program recording benchmarks: the built program records from the
// simulated device.
//   HourFast: one hour of 44100 Hz stereo 16-bit audio from the fast device
//     into a file on /dev/shm (goal: at most 2 s); the program's peak memory
//     (goal: below the 16 MiB ring plus 16 MiB).
//   PacedCpu: 30 s paced in real time with the level meter ("/sp"); the
//     CPU time of the program per second of audio (goal: below 1 % of a core).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ChildRun {
  double dWallSeconds = 0;
  double dCpuSeconds = 0;
  double dMaxRssMiB = 0;
  int iExit = -1;
};

ChildRun RunSonilo(const std::vector<std::string>& vArgs, const std::string& strDevices,
                   const std::string& strDir) {
  ChildRun r;
  auto tStart = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int fdNull = open("/dev/null", O_RDWR);
    dup2(fdNull, 0);
    dup2(fdNull, 1);
    dup2(fdNull, 2);
    setsid();
    if (chdir(strDir.c_str()) != 0) _exit(126);
    setenv("SONILO_AUDIO_DEVICES", strDevices.c_str(), 1);
    std::vector<char*> vArgv;
    std::string strProgram = SONILO_BIN;
    vArgv.push_back(const_cast<char*>(strProgram.c_str()));
    for (const std::string& s : vArgs) vArgv.push_back(const_cast<char*>(s.c_str()));
    vArgv.push_back(nullptr);
    execv(strProgram.c_str(), vArgv.data());
    _exit(127);
  }
  int iStatus = 0;
  struct rusage ru = {};
  wait4(pid, &iStatus, 0, &ru);
  r.dWallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  r.dCpuSeconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                  ru.ru_stime.tv_usec / 1e6;
  r.dMaxRssMiB = ru.ru_maxrss / 1024.0;
  r.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  return r;
}

std::string TempDir(const char* pszBase) {
  std::string strTemplate = std::string(pszBase) + "/sonilo-bench-XXXXXX";
  std::vector<char> v(strTemplate.begin(), strTemplate.end());
  v.push_back(0);
  return mkdtemp(v.data()) ? std::string(v.data()) : std::string(pszBase);
}

void RemoveDir(const std::string& strDir) {
  std::string strCmd = "rm -rf '" + strDir + "'";
  if (std::system(strCmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", strDir.c_str());
}

void HourFast(benchmark::State& state) {
  for (auto _ : state) {
    std::string strDir = TempDir("/dev/shm");
    ChildRun r = RunSonilo({"/r", "/ct:3600", "hour"}, "sim:capture=counter,pace=fast", strDir);
    RemoveDir(strDir);
    if (r.iExit != 0) state.SkipWithError("the recording failed");
    state.SetIterationTime(r.dWallSeconds);
    state.counters["cpu_s"] = r.dCpuSeconds;
    state.counters["maxrss_MiB"] = r.dMaxRssMiB;
    state.counters["x_realtime"] = 3600.0 / r.dWallSeconds;
  }
  state.SetBytesProcessed(state.iterations() * 3600LL * 176400LL);
}
BENCHMARK(HourFast)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void PacedCpu(benchmark::State& state) {
  for (auto _ : state) {
    std::string strDir = TempDir("/tmp");
    ChildRun r = RunSonilo({"/r", "/sp", "/ct:30", "paced"}, "sim:capture=sine:440,pace=real", strDir);
    RemoveDir(strDir);
    if (r.iExit != 0) state.SkipWithError("the recording failed");
    state.SetIterationTime(r.dWallSeconds);
    state.counters["cpu_percent"] = 100.0 * r.dCpuSeconds / 30.0;
    state.counters["maxrss_MiB"] = r.dMaxRssMiB;
  }
}
BENCHMARK(PacedCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
