// The terminal's signal handlers wake the input thread through a descriptor:
// on a pseudo terminal, a resize and a continue each make it readable and
// set their flag; taking the wake-ups empties it again.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "TtyModes.h"

namespace {

bool Readable(int fd) {
  struct pollfd pfd = {fd, POLLIN, 0};
  return poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN);
}

// Exit codes of the child: 0 when every check held, else the failed step.
[[noreturn]] void Child(int fdTty) {
  if (!vio::TtyStart(fdTty)) std::_Exit(10);
  const int fdWake = vio::TtyWakeFd();
  if (fdWake < 0) std::_Exit(11);
  if (Readable(fdWake)) std::_Exit(12);  // nothing happened yet
  for (int sig : {SIGWINCH, SIGCONT}) {
    raise(sig);
    if (!Readable(fdWake)) std::_Exit(sig == SIGWINCH ? 13 : 14);
    vio::TtyTakeWakes();
    if (Readable(fdWake)) std::_Exit(15);
  }
  if (!vio::TtyTakeResized()) std::_Exit(16);
  if (!vio::TtyTakeContinued()) std::_Exit(17);
  vio::TtyRestore();
  std::_Exit(0);
}

TEST(TtyWake, ResizeAndContinueMakeTheWakeDescriptorReadable) {
  int fdMaster = -1;
  const pid_t pid = forkpty(&fdMaster, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) Child(STDIN_FILENO);
  // Take in what the child sends to its terminal, so that it never blocks.
  int iStatus = -1;
  char ach[256];
  for (int i = 0; i < 1000 && waitpid(pid, &iStatus, WNOHANG) == 0; ++i) {
    struct pollfd pfd = {fdMaster, POLLIN, 0};
    if (poll(&pfd, 1, 10) == 1 && read(fdMaster, ach, sizeof ach) <= 0) break;
  }
  if (!WIFEXITED(iStatus)) waitpid(pid, &iStatus, 0);
  close(fdMaster);
  ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
  EXPECT_EQ(WEXITSTATUS(iStatus), 0);
}

}  // namespace
