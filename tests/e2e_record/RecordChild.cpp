// Running the program as a recording child process.
#include "RecordChild.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// A file that cannot be opened reads as an empty string, the same as an empty file. WaitForTrace
// relies on this while the child has not yet created its trace.
std::string ReadWholeFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& strPath, const std::string& strData) {
  std::ofstream out(strPath, std::ios::binary);
  out << strData;
}

std::string CounterBytes(size_t cbOffset, size_t cb) {
  std::string str(cb, '\0');
  for (size_t i = 0; i < cb; ++i) {
    // Counting from the absolute offset lets a later piece continue an earlier one: offset 100000
    // gives k = 25000 (0x61A8) and b % 4 = 0, so the first byte is 0xA8.
    size_t b = cbOffset + i;
    uint32_t k = static_cast<uint32_t>(b / 4);
    str[i] = static_cast<char>((k >> (8 * (b % 4))) & 0xFF);
  }
  return str;
}

double TraceTime(const std::string& strTrace, const std::string& strEvent) {
  std::istringstream in(strTrace);
  std::string strLine;
  while (std::getline(in, strLine)) {
    std::istringstream fields(strLine);
    double dTime = 0;
    unsigned uDevice = 0;
    std::string strName;
    // The name must match as a whole field; lines that do not begin with a number, an unsigned
    // number and a word are passed over.
    if (fields >> dTime >> uDevice >> strName && strName == strEvent) return dTime;
  }
  return -1.0;
}

bool TraceHas(const std::string& strTrace, const std::string& strEventAndArgs) {
  std::istringstream in(strTrace);
  std::string strLine;
  while (std::getline(in, strLine)) {
    // Skips the first two space-separated fields, then compares only as many characters as were
    // asked for, so the line may go on after them.
    size_t p = strLine.find(' ');
    p = p == std::string::npos ? p : strLine.find(' ', p + 1);
    if (p != std::string::npos && strLine.compare(p + 1, strEventAndArgs.size(), strEventAndArgs) == 0)
      return true;
  }
  return false;
}

RecordChild::RecordChild() {
  char szDir[] = "/tmp/sonilo-rec-XXXXXX";
  strDir = mkdtemp(szDir) ? szDir : "/tmp";
}

RecordChild::~RecordChild() {
  // The check matters because kill with -1 would signal every process the user may signal.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  CloseStdout();
  std::string strRemove = "rm -rf '" + strDir + "'";
  if (std::system(strRemove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", strDir.c_str());
}

void RecordChild::Start(const std::vector<std::string>& vArgs,
                        const std::vector<std::string>& vEnv, StdoutTo to) {
  int afd[2] = {-1, -1};
  if (to == StdoutTo::Pipe && pipe(afd) != 0) return;
  std::string strTrace = "SONILO_AUDIO_TRACE=" + TracePath();
  pid = fork();
  if (pid == 0) {
    int fdIn = open("/dev/null", O_RDONLY);
    int fdOut = to == StdoutTo::Pipe
                    ? afd[1]
                    : open(Path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fdErr = open(Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fdIn, 0);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    // If the child kept this read end, its writes would not fail after the parent's CloseStdout.
    if (afd[0] >= 0) close(afd[0]);
    setsid();  // no controlling terminal
    if (chdir(strDir.c_str()) != 0) _exit(126);
    // Set after the fork, so it binds only the child; the limit survives execv.
    if (cbAddressSpace) {
      const rlimit rl = {cbAddressSpace, cbAddressSpace};
      if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(125);
    }
    // putenv stores the pointer and not a copy, so these strings must live until execv. Entries of
    // vEnv come later and replace an earlier one of the same name.
    putenv(const_cast<char*>(strTrace.c_str()));
    for (const std::string& strEnv : vEnv) putenv(const_cast<char*>(strEnv.c_str()));
    std::vector<char*> vArgv;
    std::string strProgram = SONILO_BIN;
    vArgv.push_back(const_cast<char*>(strProgram.c_str()));
    for (const std::string& strArg : vArgs) vArgv.push_back(const_cast<char*>(strArg.c_str()));
    vArgv.push_back(nullptr);
    execv(strProgram.c_str(), vArgv.data());
    // Reached only when execv failed; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent held the write end, ReadStdout would never see the end of the stream.
  if (afd[1] >= 0) close(afd[1]);
  fdStdout = afd[0];
}

void RecordChild::Signal(int iSig) {
  if (pid > 0) kill(pid, iSig);
}

int RecordChild::Wait(double dSeconds) {
  if (pid <= 0) return -2;
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
  int iStatus = 0;
  for (;;) {
    // waitpid has no time limit, so it is polled without blocking, and before the deadline check,
    // so that even a limit of 0 looks once.
    pid_t r = waitpid(pid, &iStatus, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > tEnd) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child is reaped and its number may be reused, so neither Signal nor the destructor may use
  // it again.
  pid = -1;
  if (WIFSIGNALED(iStatus)) {
    iSignal = WTERMSIG(iStatus);
    return -1;
  }
  // Only the low eight bits of an exit code arrive: 1000 becomes 232.
  return WEXITSTATUS(iStatus);
}

size_t RecordChild::ReadStdout(void* pv, size_t cb) {
  if (fdStdout < 0) return 0;
  ssize_t n;
  do {
    n = read(fdStdout, pv, cb);
  } while (n < 0 && errno == EINTR);
  // A read error also gives 0, like the end of the stream.
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void RecordChild::CloseStdout() {
  if (fdStdout >= 0) close(fdStdout);
  fdStdout = -1;
}

std::string RecordChild::Stderr() const { return ReadWholeFile(Path("stderr")); }
std::string RecordChild::Trace() const { return ReadWholeFile(TracePath()); }

bool RecordChild::WaitForTrace(const std::string& strEvent, double dSeconds) const {
  auto tEnd = std::chrono::steady_clock::now() + std::chrono::duration<double>(dSeconds);
  while (std::chrono::steady_clock::now() < tEnd) {
    // The whole trace is read anew each round, so lines left by an earlier run in the same
    // directory match too.
    if (TraceTime(Trace(), strEvent) >= 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
