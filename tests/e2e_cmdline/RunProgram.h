// Test helper: runs a program with arguments, extra environment variables
// and a given standard input, and collects its standard output, standard
// error and exit code.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int iExit = -1;         // exit code, or -1 when the process did not exit normally
  int iSignal = 0;        // the signal that ended it
  std::string strStdout;  // empty when standard output went to /dev/null
  std::string strStderr;
};

struct ProgramRun {
  std::string strProgram;
  std::vector<std::string> vArgs;
  std::vector<std::string> vEnv;  // "NAME=value", added to the environment
  std::string strStdin;           // the whole standard input
  bool fStdoutToNull = false;     // standard output on /dev/null (a character device)
  bool fStdinFromNull = false;    // standard input from /dev/null instead of strStdin
  std::string strDir;             // working directory ("": a fresh temporary one)
};

ProgramResult RunProgram(const ProgramRun& run);
