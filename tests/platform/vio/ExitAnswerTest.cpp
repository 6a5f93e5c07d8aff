// The program ends while the answer to a cursor query is on its way: the
// restore at exit takes the answer in, while the input thread still reads the
// terminal too. Whichever of the two reads the answer, the exit must not then
// wait for input that never comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "os2cp.h"
#include "os2vio.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kReady[] = "READY-TO-ASK";
constexpr char kQuery[] = "\x1b[6n";

// The child: a thread asks for the cursor (the answer takes a while) and
// the main thread ends the process meanwhile.
[[noreturn]] void ChildRun() {
  // Registered before the terminal's own exit handlers, so run after them:
  // the rest of the exit (a sanitizer's own work at exit among it) would
  // only make each run slow.
  std::atexit([] { std::_Exit(0); });
  unsetenv("SONILO_VIO_NOTTY");
  setenv("TERM", "xterm", 1);
  setenv("LANG", "C.UTF-8", 1);
  VioWrtCharStr(const_cast<PCH>(kReady), sizeof kReady - 1, 0, 0, 0);
  VioShowBuf(0, 0, 0);
  std::thread([] {
    USHORT usRow, usCol;
    VioGetCurPos(&usRow, &usCol, 0);
  }).detach();
  DosSleep(50);  // the query is out
  std::exit(0);
}

// Runs the child; answers its first cursor query at once and the next ones
// after msLate. Returns the exit status, -1 when the child did not end
// within 5 s (then it is killed).
int RunChild(int msLate) {
  struct winsize ws = {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fdMaster = -1;
  const pid_t pid = forkpty(&fdMaster, nullptr, nullptr, &ws);
  if (pid < 0) return -2;
  if (pid == 0) ChildRun();
  std::string strOut;
  int cAnswered = 0;
  const Clock::time_point tpEnd = Clock::now() + std::chrono::seconds(5);
  int iStatus = -1;
  while (Clock::now() < tpEnd) {
    if (waitpid(pid, &iStatus, WNOHANG) == pid) break;
    iStatus = -1;
    struct pollfd pfd = {fdMaster, POLLIN, 0};
    if (poll(&pfd, 1, 20) <= 0) continue;
    char ach[1024];
    const ssize_t n = read(fdMaster, ach, sizeof ach);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    strOut.append(ach, static_cast<size_t>(n));
    for (size_t i = strOut.find(kQuery); i != std::string::npos; i = strOut.find(kQuery, i + 1)) {
      if (cAnswered++ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(msLate));
      ssize_t w = write(fdMaster, "\x1b[1;1R", 6);
      (void)w;
    }
    strOut.erase(0, strOut.size() > 3 ? strOut.size() - 3 : 0);
  }
  if (iStatus == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(fdMaster);
  return iStatus;
}

// Each run is one draw of which thread reads the answer: a restore that
// waits for input after the input thread took the answer hangs in about one
// run of eight, so the answer that comes in time gets many runs.
struct LateCase {
  const char* pszName;
  int msLate;
  int cRuns;
};

class VioExitAnswer : public ::testing::TestWithParam<LateCase> {};

TEST_P(VioExitAnswer, TheExitTakesAnAnswerOnItsWayAndDoesNotWaitForMore) {
  for (int i = 0; i < GetParam().cRuns; ++i) {
    const int iStatus = RunChild(GetParam().msLate);
    ASSERT_NE(iStatus, -1) << "run " << i << ": the exit waited for input that never came";
    ASSERT_TRUE(WIFEXITED(iStatus)) << "run " << i << ": " << iStatus;
    EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "run " << i;
  }
}

// Within the restore's wait for open answers (300 ms), and after it.
INSTANTIATE_TEST_SUITE_P(Answers, VioExitAnswer,
                         ::testing::Values(LateCase{"During", 100, 40},
                                           LateCase{"AfterTheWait", 500, 2}),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
