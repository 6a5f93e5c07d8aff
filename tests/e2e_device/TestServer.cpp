/*
 * Runs a private sound server for a test and tells clients how to reach it. The constructor lays
 * out directories and an ALSA configuration below one directory, and every socket, log and
 * environment value is derived from that path. Start forks the server programs through Spawn,
 * polls the Unix socket until it accepts a connection and, for PipeWire, creates the sink with
 * pactl. The process IDs it gathers are what Freeze and Kill act on. Sink options must be set
 * before Start, and the destructor calls Kill.
 */
#include "TestServer.h"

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

struct Program {
  ServerKind kind;
  const char* path;
  const char* package;
};
// WhyNot reports the first missing entry of a kind, so the order here decides which package is
// named. Both kinds list pactl because SinkVolume runs it for either server.
const Program kPrograms[] = {
    {ServerKind::PulseAudio, kPulseBinary, "pulseaudio"},
    {ServerKind::PulseAudio, "/usr/bin/pactl", "pulseaudio-utils"},
    {ServerKind::PipeWire, "/usr/bin/pipewire", "pipewire-bin"},
    {ServerKind::PipeWire, "/usr/bin/wireplumber", "wireplumber"},
    {ServerKind::PipeWire, "/usr/bin/pipewire-pulse", "pipewire-pulse"},
    {ServerKind::PipeWire, "/usr/bin/dbus-daemon", "dbus-daemon"},
    {ServerKind::PipeWire, "/usr/bin/pactl", "pulseaudio-utils"},
};

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened reads as "".
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TestServer::TestServer(std::string dir, ServerKind kind) : dir_(std::move(dir)), kind_(kind) {
  mkdir((dir_ + "/run").c_str(), 0700);
  mkdir((dir_ + "/home").c_str(), 0700);
  mkdir((dir_ + "/state").c_str(), 0700);
  // The system's file is included first; the "!" then replaces its "default" entries instead of
  // merging with them.
  WriteText(dir_ + "/asound.conf",
            "</usr/share/alsa/alsa.conf>\n"
            "pcm.!default { type pulse }\n"
            "ctl.!default { type pulse }\n");
}

TestServer::~TestServer() { Kill(); }

const char* TestServer::Name(ServerKind kind) { return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire"; }

std::string TestServer::WhyNot(ServerKind kind) {
  for (const Program& p : kPrograms)
    if (p.kind == kind && access(p.path, X_OK) != 0)
      return std::string(Name(kind)) + " cannot run here: " + p.path + " is not installed (Debian package " + p.package + ")";
  return "";
}

void TestServer::SinkChannels(int n, const std::string& map) {
  // The leading space lets Start append this straight to the module's arguments: 2 and
  // "front-left,front-right" give " channels=2 channel_map=front-left,front-right". Without a call
  // it stays empty and the module picks its own layout.
  sinkArgs_ = " channels=" + std::to_string(n) + " channel_map=" + map;
}

// PulseAudio is told its socket; PipeWire's service puts it into the
// PULSE_RUNTIME_PATH directory.
std::string TestServer::SocketPath() const { return dir_ + "/run/native"; }

std::vector<std::string> TestServer::ClientEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_ + "/run", "HOME=" + dir_ + "/home", "PULSE_SERVER=unix:" + SocketPath(),
          "ALSA_CONFIG_PATH=" + dir_ + "/asound.conf"};
}

// This is the server's whole environment: execve passes nothing of the test's own.
std::vector<std::string> TestServer::ServerEnv() const {
  return {"XDG_RUNTIME_DIR=" + dir_ + "/run", "HOME=" + dir_ + "/home", "PULSE_STATE_PATH=" + dir_ + "/state",
          "PULSE_RUNTIME_PATH=" + dir_ + "/run", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/run/bus",
          "PATH=/usr/bin:/bin"};
}

std::string TestServer::Log() const { return ReadText(dir_ + "/server.log"); }

// Output goes to the server's log, so a failed command's message shows up in Log().
bool TestServer::Pactl(const std::string& args) const {
  std::string cmd = "PULSE_SERVER='unix:" + SocketPath() + "' HOME='" + dir_ + "/home' pactl " + args + " >> '" + dir_ +
                    "/server.log' 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string TestServer::SinkVolume() const {
  std::string out = dir_ + "/volume.txt";
  std::string cmd = "PULSE_SERVER='unix:" + SocketPath() + "' HOME='" + dir_ + "/home' pactl get-sink-volume null_sink > '" +
                    out + "' 2>&1";
  // On failure the file holds pactl's error text, which must not pass for a volume.
  if (std::system(cmd.c_str()) != 0) return "";
  return ReadText(out);
}

namespace {

// Whether a server accepts connections on the Unix socket.
bool SocketAnswers(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // The path and its terminating null must both fit: with Linux's 108 bytes, 107 characters pass
  // and 108 are refused.
  if (path.size() >= sizeof addr.sun_path) {
    close(fd);
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool TestServer::Answers() const { return SocketAnswers(SocketPath()); }

// A failed fork returns -1, but a failed execve still returns a valid pid: the child then ends
// with 127.
pid_t TestServer::Spawn(const std::vector<std::string>& args, const std::string& log) const {
  std::vector<std::string> env = ServerEnv();
  std::vector<std::string> argv = args;
  pid_t pid = fork();
  if (pid == 0) {
    // Append mode keeps processes that share the log from overwriting each other's lines. The
    // copies dup2 makes survive execve, while these close-on-exec originals do not.
    int fdLog = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int fdIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fdLog < 0 || fdIn < 0) _exit(126);
    dup2(fdIn, 0);
    dup2(fdLog, 1);
    dup2(fdLog, 2);
    std::vector<char*> envp, av;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    for (std::string& a : argv) av.push_back(&a[0]);
    av.push_back(nullptr);
    execve(av[0], av.data(), envp.data());
    // _exit skips the exit handlers and stdio buffers the child inherited from the test.
    _exit(127);
  }
  return pid;
}

bool TestServer::Start() {
  if (!pids_.empty()) return true;
  const std::string log = dir_ + "/server.log";
  auto alive = [&] {
    // With WNOHANG, waitpid gives 0 for a running child and its pid once it has ended, so a wait
    // can stop before its deadline.
    for (pid_t p : pids_)
      if (waitpid(p, nullptr, WNOHANG) == p) return false;
    return true;
  };
  auto started = [&](pid_t pid) {
    // Only real pids may enter the list: kill with -1 would signal every process the user may
    // signal.
    if (pid > 0) pids_.push_back(pid);
    return pid > 0;
  };
  if (kind_ == ServerKind::PulseAudio) {
    // "-n" skips the default startup script, so just these two modules load. Staying in the
    // foreground keeps the forked pid the server's own, which Freeze and Kill rely on.
    if (!started(Spawn({kPulseBinary, "--daemonize=no", "--system=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                        "--load=module-null-sink sink_name=null_sink" + sinkArgs_,
                        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + SocketPath()},
                       log)))
      return false;
    audioPid_ = pids_[0];
  } else {
    // D-Bus first (WirePlumber needs a session bus), then the graph, its
    // session manager and the PulseAudio service.
    if (!started(Spawn({"/usr/bin/dbus-daemon", "--session", "--address=unix:path=" + dir_ + "/run/bus", "--nofork",
                        "--nopidfile"},
                       log)))
      return false;
    // Waits at most about a second (100 x 10 ms) for the bus socket, then goes on either way.
    for (int i = 0; i < 100 && access((dir_ + "/run/bus").c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!started(Spawn({"/usr/bin/pipewire"}, log))) return false;
    audioPid_ = pids_.back();
    // Its clients connect once: they start when the graph's socket answers.
    const std::string graph = dir_ + "/run/pipewire-0";
    auto graphEnd = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    while (!SocketAnswers(graph) && alive() && std::chrono::steady_clock::now() < graphEnd)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!started(Spawn({"/usr/bin/wireplumber"}, log)) || !started(Spawn({"/usr/bin/pipewire-pulse"}, log))) {
      Kill();
      return false;
    }
  }
  // A fresh deadline: PipeWire may already have used up to ten seconds waiting for its graph.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
  bool answers = false;
  while (std::chrono::steady_clock::now() < end && alive()) {
    if ((answers = Answers())) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  bool ok = answers;
  // The order matters: the sink and its monitor exist only once the module is loaded. The first
  // failure skips the rest.
  if (ok && kind_ == ServerKind::PipeWire)
    ok = Pactl("load-module module-null-sink sink_name=null_sink" + sinkArgs_) && Pactl("set-default-sink null_sink") &&
         Pactl("set-default-source null_sink.monitor");
  // Leaves no processes behind and empties pids_, so a later Start begins anew.
  if (!ok) Kill();
  return ok;
}

void TestServer::Freeze(bool fOn) {
  if (audioPid_ > 0) kill(audioPid_, fOn ? SIGSTOP : SIGCONT);
}

void TestServer::Kill() {
  // Last started goes first. SIGKILL also ends a process that Freeze has stopped, so no SIGCONT is
  // needed before the blocking wait.
  for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) {
    kill(*it, SIGKILL);
    waitpid(*it, nullptr, 0);
  }
  pids_.clear();
  audioPid_ = -1;
  unlink(SocketPath().c_str());
  // A leftover bus file would end the next Start's wait before the new bus is up.
  unlink((dir_ + "/run/bus").c_str());
  unlink((dir_ + "/run/pipewire-0").c_str());  // a killed graph leaves its socket
}
