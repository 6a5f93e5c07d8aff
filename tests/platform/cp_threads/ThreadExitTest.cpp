// The last thread's DosExit(EXIT_THREAD) ends the process with its result,
// seen on the helper program cp_threads_child.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Passed to posix_spawn, so that the child runs in this process's environment.
extern char** environ;

namespace {

// iStatus is the raw status from waitpid. If the child never starts it stays -1, for which
// WIFEXITED is false, and the test stops there.
struct ChildResult {
  int iStatus = -1;
  std::string sErr;
};

ChildResult RunChild(const char* pszScenario) {
  ChildResult r;
  char szPath[4096];
  // readlink writes no terminating zero; the byte held back here leaves room for it.
  const ssize_t n = readlink("/proc/self/exe", szPath, sizeof szPath - 1);
  if (n <= 0) return r;
  szPath[n] = 0;
  std::string sChild(szPath);
  // The helper is looked for beside the test program: "/b/tests" becomes "/b/cp_threads_child".
  sChild = sChild.substr(0, sChild.rfind('/') + 1) + "cp_threads_child";
  int afd[2];
  if (pipe(afd) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, afd[1], 2);
  posix_spawn_file_actions_addclose(&fa, afd[0]);
  char* argv[] = {const_cast<char*>(sChild.c_str()), const_cast<char*>(pszScenario), nullptr};
  pid_t pid;
  const int iErr = posix_spawn(&pid, sChild.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end must go before the read loop, which ends only when no writer is left.
  close(afd[1]);
  if (iErr == 0) {
    char ach[1024];
    ssize_t cb;
    while ((cb = read(afd[0], ach, sizeof ach)) > 0) r.sErr.append(ach, size_t(cb));
    // Waits only after reading to the end; the other way round, a child that filled the pipe would
    // block for ever.
    waitpid(pid, &r.iStatus, 0);
  }
  close(afd[0]);
  return r;
}

struct ExitCase {
  const char* pszScenario;
  int iExitCode;
  const char* pszErr;
};

class LastThreadExit : public testing::TestWithParam<ExitCase> {};

TEST_P(LastThreadExit, EndsProcessWithItsResult) {
  const ChildResult r = RunChild(GetParam().pszScenario);
  ASSERT_TRUE(WIFEXITED(r.iStatus)) << r.iStatus;
  EXPECT_EQ(WEXITSTATUS(r.iStatus), GetParam().iExitCode);
  EXPECT_EQ(r.sErr, GetParam().pszErr);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, LastThreadExit,
    testing::Values(
        // Thread 1 unwinds when it exits; the worker unwinds, then the exit
        // list and the hooks run once.
        ExitCase{"last-exits", 42, "[main-unwound][worker-unwound][exitlist:exit][hook]"},
        ExitCase{"last-returns", 0, "[main-unwound][exitlist:exit][hook]"},
        ExitCase{"alone", 17, "[main-unwound][exitlist:exit][hook]"}),
    [](const testing::TestParamInfo<ExitCase>& i) {
      // GoogleTest allows no dashes in test names, so "last-exits" becomes "last_exits".
      std::string s = i.param.pszScenario;
      for (char& c : s)
        if (c == '-') c = '_';
      return s;
    });

}  // namespace
