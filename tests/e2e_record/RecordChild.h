// Test helper: runs the built program as a recording child process in a
// temporary directory (no controlling terminal), with extra environment
// variables, lets the test signal it, read its standard output and wait for
// it with a time limit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

enum class StdoutTo { File, Pipe };

class RecordChild {
 public:
  RecordChild();
  ~RecordChild();  // kills a child that still runs and removes the directory

  // Starts the program with the arguments; standard output goes to the file
  // "stdout" in the directory, or into a pipe that ReadStdout reads.
  void Start(const std::vector<std::string>& vArgs, const std::vector<std::string>& vEnv,
             StdoutTo to = StdoutTo::File);
  // Started children get an address-space limit of cb bytes (0: none).
  void LimitAddressSpace(size_t cb) { cbAddressSpace = cb; }
  void Signal(int iSignal);
  int Pid() const { return pid; }
  // The exit code (-1 when it ended by a signal, then SignalNumber() says
  // which); kills the child and answers -2 when it did not end in time.
  int Wait(double dSeconds);
  int SignalNumber() const { return iSignal; }

  // Reads up to cb bytes from the standard output pipe (blocking); 0 at its
  // end.
  size_t ReadStdout(void* pv, size_t cb);
  void CloseStdout();

  const std::string& Dir() const { return strDir; }
  std::string Path(const std::string& strName) const { return strDir + "/" + strName; }
  std::string Stderr() const;
  std::string Trace() const;  // the device trace of the run
  std::string TracePath() const { return Path("trace"); }
  // Waits until the trace holds a line with the event; false on time-out.
  bool WaitForTrace(const std::string& strEvent, double dSeconds) const;

 private:
  pid_t pid = -1;
  int iSignal = 0;
  int fdStdout = -1;
  size_t cbAddressSpace = 0;
  std::string strDir;
};

std::string ReadWholeFile(const std::string& strPath);
void WriteWholeFile(const std::string& strPath, const std::string& strData);
// The first cb bytes of the counter pattern of the simulated device: the
// 32-bit little-endian word at byte 4k holds k.
std::string CounterBytes(size_t cbOffset, size_t cb);
// The monotonic-clock seconds of the first trace line with the event, -1
// when there is none.
double TraceTime(const std::string& strTrace, const std::string& strEvent);
// Whether the trace has a line with the event and the text after it.
bool TraceHas(const std::string& strTrace, const std::string& strEventAndArgs);
