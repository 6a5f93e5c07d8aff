// Test helper: a PulseAudio server of the test's own, with one null sink,
// in a private runtime directory (no system configuration, no other
// clients), started and stopped by its process ID. The ALSA configuration
// it comes with makes ALSA's "default" PCM and control reach it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PulseServer {
 public:
  // dir: an empty private directory that the server and its client use.
  explicit PulseServer(std::string dir);
  ~PulseServer();  // stops a server that still runs

  static bool Installed();  // whether the pulseaudio binary is there
  // SinkChannels: before Start, the null sink's channels and their
  // positions (PulseAudio's names, "front-left,front-right,...").
  void SinkChannels(int n, const std::string& map);
  // Start: true when the server answers on its socket within a few seconds.
  bool Start();
  // Kill: SIGKILL to the server's process, then waits for it.
  void Kill();
  // Freeze: SIGSTOP (true) or SIGCONT (false) to the server's process.
  void Freeze(bool fOn);
  // The environment a client needs to reach this server through ALSA.
  std::vector<std::string> ClientEnv() const;
  std::string Log() const;
  // The null sink's volume as pactl tells it ("... 30% ..."), "" on failure.
  std::string SinkVolume() const;

 private:
  bool Answers() const;
  std::string dir_;
  std::string sinkArgs_;
  pid_t pid_ = -1;
};
