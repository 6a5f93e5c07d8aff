// Test helper: a sound server of the test's own, PulseAudio or PipeWire
// (with WirePlumber and its PulseAudio service, on a private D-Bus), with
// one null sink, in a private runtime directory (no system configuration,
// no other clients), started and stopped by the process IDs it started. The
// ALSA configuration it comes with makes ALSA's "default" PCM and control
// reach it through ALSA's pulse plug-in.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class ServerKind { PulseAudio, PipeWire };

class TestServer {
 public:
  // dir: an empty private directory that the server and its client use.
  TestServer(std::string dir, ServerKind kind);
  ~TestServer();  // stops a server that still runs

  static const char* Name(ServerKind kind);  // "PulseAudio", "PipeWire"
  // WhyNot: "" when the server's programs are installed, else which
  // package is missing (for the test's skip line).
  static std::string WhyNot(ServerKind kind);
  // SinkChannels: before Start, the null sink's channels and their
  // positions (PulseAudio's names, "front-left,front-right,...").
  void SinkChannels(int n, const std::string& map);
  // Start: true when the server answers with its null sink as the default
  // sink (and its monitor as the default source) within a few seconds.
  bool Start();
  // Kill: SIGKILL to every process of the server, then waits for them.
  void Kill();
  // Freeze: SIGSTOP (true) or SIGCONT (false) to the process that moves the
  // audio (pulseaudio; pipewire).
  void Freeze(bool fOn);
  // The environment a client needs to reach this server through ALSA.
  std::vector<std::string> ClientEnv() const;
  std::string Log() const;
  // The null sink's volume as pactl tells it ("... 30% ..."), "" on failure.
  std::string SinkVolume() const;

 private:
  bool Answers() const;
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& log) const;
  bool Pactl(const std::string& args) const;
  std::string SocketPath() const;
  std::vector<std::string> ServerEnv() const;
  std::string dir_;
  ServerKind kind_;
  std::string sinkArgs_;
  std::vector<pid_t> pids_;  // in the order they were started; pids_[0] moves the audio for PulseAudio
  pid_t audioPid_ = -1;
};
