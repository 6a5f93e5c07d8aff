// Running a program for the whole-program tests.
#include "RunProgram.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "FreshDir.h"

namespace {

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& strPath, const std::string& strData) {
  std::ofstream out(strPath, std::ios::binary);
  out << strData;
}

}  // namespace

// Standard input and both outputs go through files in the temporary directory, so the child cannot
// block on a full pipe and the parent only has to wait, then read.
ProgramResult RunProgram(const ProgramRun& run) {
  FreshDir temp("sonilo-e2e");
  const std::string strTemp = temp.Path();
  std::string strDir = run.strDir.empty() ? strTemp : run.strDir;
  std::string strIn = strTemp + "/stdin", strOut = strTemp + "/stdout", strErr = strTemp + "/stderr";
  WriteFile(strIn, run.strStdin);

  pid_t pid = fork();
  if (pid == 0) {
    int fdIn = open(run.fStdinFromNull ? "/dev/null" : strIn.c_str(), O_RDONLY);
    int fdOut = run.fStdoutToNull ? open("/dev/null", O_WRONLY)
                                  : open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fdErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fdIn, 0);
    dup2(fdOut, 1);
    dup2(fdErr, 2);
    // No controlling terminal: the program must not wait for a keyboard.
    setsid();
    // _exit skips the exit handlers and unflushed stdio buffers that fork copied from the test
    // process. 126 (no directory) and 127 (no exec) reach the caller as ordinary exit codes.
    if (chdir(strDir.c_str()) != 0) _exit(126);
    setenv("TMP", strTemp.c_str(), 1);
    setenv("TEMP", strTemp.c_str(), 1);
    // Runs after the two setenv calls, so vEnv can override TMP and TEMP. putenv keeps the pointer
    // itself; run stays alive until execv.
    for (const std::string& strEnv : run.vEnv) putenv(const_cast<char*>(strEnv.c_str()));
    std::vector<char*> vArgv;
    vArgv.push_back(const_cast<char*>(run.strProgram.c_str()));
    for (const std::string& strArg : run.vArgs) vArgv.push_back(const_cast<char*>(strArg.c_str()));
    vArgv.push_back(nullptr);
    // No PATH search, and a relative strProgram is resolved against strDir, because chdir has
    // already happened.
    execv(run.strProgram.c_str(), vArgv.data());
    _exit(127);
  }
  ProgramResult r;
  int iStatus = 0;
  waitpid(pid, &iStatus, 0);
  if (WIFEXITED(iStatus)) r.iExit = WEXITSTATUS(iStatus);
  // A process ended by a signal keeps iExit at -1.
  if (WIFSIGNALED(iStatus)) r.iSignal = WTERMSIG(iStatus);
  r.strStdout = run.fStdoutToNull ? std::string() : ReadFile(strOut);
  r.strStderr = ReadFile(strErr);
  return r;
}
