/*
 * Runs a private PulseAudio daemon as a child process and gives clients the environment that leads
 * them to it. The constructor lays out the directories and the ALSA configuration; Start forks the
 * daemon and polls its socket until a connection succeeds. Everything meets in the one directory:
 * socket, log, state and configuration. The process ID is the shared state: above zero it names a
 * child not yet reaped, and Start, Freeze and Kill act on that.
 */
#include "PulseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const char* const kPulseBinary = "/usr/bin/pulseaudio";
const int kStartSeconds = 10;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

PulseServer::PulseServer(std::string dir) : dir_(std::move(dir)) {
  mkdir((dir_ + "/run").c_str(), 0700);
  mkdir((dir_ + "/home").c_str(), 0700);
  mkdir((dir_ + "/state").c_str(), 0700);
  // ALSA_CONFIG_PATH replaces ALSA's top-level file, so the stock definitions are included first;
  // the "!" then overrides their default instead of merging with it.
  WriteText(dir_ + "/asound.conf",
            "</usr/share/alsa/alsa.conf>\n"
            "pcm.!default { type pulse }\n"
            "ctl.!default { type pulse }\n");
}

PulseServer::~PulseServer() { Kill(); }

void PulseServer::SinkChannels(int n, const std::string& map) {
  // The leading space matters, as Start appends this text directly to the sink module's arguments.
  sinkArgs_ = " channels=" + std::to_string(n) + " channel_map=" + map;
}

bool PulseServer::Installed() { return access(kPulseBinary, X_OK) == 0; }

std::vector<std::string> PulseServer::ClientEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_ + "/run", "HOME=" + dir_ + "/home",
          "PULSE_SERVER=unix:" + dir_ + "/run/native", "ALSA_CONFIG_PATH=" + dir_ + "/asound.conf"};
}

std::string PulseServer::Log() const {
  std::ifstream in(dir_ + "/pulse.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PulseServer::SinkVolume() const {
  std::string out = dir_ + "/volume.txt";
  std::string cmd = "PULSE_SERVER='unix:" + dir_ + "/run/native' HOME='" + dir_ + "/home' pactl get-sink-volume null_sink > '" +
                    out + "' 2>&1";
  if (std::system(cmd.c_str()) != 0) return "";
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool PulseServer::Answers() const {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  std::string path = dir_ + "/run/native";
  // The path must leave room for its terminating null: with Linux's 108-byte sun_path, 107
  // characters fit.
  if (path.size() >= sizeof addr.sun_path) {
    close(fd);
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // Connecting proves that a server listens; a socket file left behind by a killed one would
  // refuse.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

bool PulseServer::Start() {
  if (pid_ > 0) return true;
  std::string socketArg = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir_ + "/run/native";
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_ + "/run", "HOME=" + dir_ + "/home",
                                  "PULSE_STATE_PATH=" + dir_ + "/state", "PULSE_RUNTIME_PATH=" + dir_ + "/run",
                                  "PATH=/usr/bin:/bin"};
  std::string log = dir_ + "/pulse.log";
  std::string sinkArg = "--load=module-null-sink sink_name=null_sink" + sinkArgs_;
  pid_ = fork();
  if (pid_ == 0) {
    // Appending keeps the log of an earlier run when the server is started again.
    int fdLog = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int fdIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fdLog < 0 || fdIn < 0) _exit(126);
    // The duplicates lack the close-on-exec flag, so 0, 1 and 2 survive execve while the original
    // descriptors close.
    dup2(fdIn, 0);
    dup2(fdLog, 1);
    dup2(fdLog, 2);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    const char* argv[] = {kPulseBinary, "--daemonize=no", "--system=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                          sinkArg.c_str(), socketArg.c_str(), nullptr};
    execve(kPulseBinary, const_cast<char* const*>(argv), envp.data());
    _exit(127);
  }
  if (pid_ < 0) return false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Answers()) return true;
    // A daemon that exits early, or a failed exec (status 127), ends the wait at once; it is
    // reaped here, so the ID must be cleared.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Kill();
  return false;
}

void PulseServer::Freeze(bool fOn) {
  if (pid_ > 0) kill(pid_, fOn ? SIGSTOP : SIGCONT);
}

void PulseServer::Kill() {
  if (pid_ <= 0) return;
  // SIGKILL also ends a process stopped by Freeze, so the blocking wait returns.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
