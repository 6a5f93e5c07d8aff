// Test helper: a recording child process with its own private pipe
// directory (XDG_RUNTIME_DIR inside the test directory) and the Rexx
// procedures that a test writes next to it.
#pragma once

#include <string>
#include <vector>

#include "RecordChild.h"

class RexxChild : public RecordChild {
 public:
  RexxChild();
  // The directory that holds the FIFOs of the child's pipes.
  std::string PipeDir() const { return strXdg + "/sonilo"; }
  // The environment for Start: the pipe directory and the audio device.
  std::vector<std::string> Env(const std::string& strDevice) const;
  // Writes a procedure into the child's working directory.
  void WriteProc(const std::string& strName, const std::string& strText) const;
  // The FIFOs in the pipe directory now.
  std::vector<std::string> Fifos() const;
  // Waits until the file exists and is not empty; false after dSeconds.
  bool WaitForFile(const std::string& strPath, double dSeconds) const;

 private:
  std::string strXdg;
};

bool IsFifo(const std::string& strPath);
// A clock time of the day dSeconds from now, whole seconds, "hh:mm:ss".
std::string ClockIn(double dSeconds);
// A procedure that writes its argument into "arg.txt" and every line it
// reads from the pipe into "levels.txt", until the end of its input.
extern const char kLogProc[];
