// The terminal gets the screen at most every 50 ms: a child on a pseudo
// terminal writes a field thousands of times; the test counts the updates
// that reach the terminal and checks that the last state is shown, both
// when the program stops writing and when it ends. VioShowBuf sends a text
// that is replaced right after.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2cp.h"
#include "os2vio.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWrites = 3000;
constexpr char kFinalField[] = "FINAL!";  // no cell in common with the counts
constexpr char kLast[] = "LAST-FIELD";
constexpr char kAfterQuiet[] = "AFTER-QUIET";

void WriteAt(const char* psz, USHORT usRow) {
  VioWrtCharStr(const_cast<PCH>(psz), static_cast<USHORT>(std::strlen(psz)), usRow, 0, 0);
}

enum class EChild { kQuietEnd, kExitAtOnce, kShowBuf };

constexpr char kShown[] = "SHOWN-TEXT";
constexpr char kReplacing[] = "xxxxxxxxxx";

// A text sent at once (the first), one replaced right after it was shown
// with VioShowBuf, then the end.
[[noreturn]] void ChildShowBuf() {
  WriteAt("first", 2);
  WriteAt(kShown, 5);
  VioShowBuf(0, 0, 0);
  WriteAt(kReplacing, 5);
  std::exit(0);
}

// The child's part: the field, then the last text; either a quiet time and
// a line on standard output (kQuietEnd), or the end of the process at once.
[[noreturn]] void ChildRun(EChild child) {
  unsetenv("SONILO_VIO_NOTTY");
  setenv("LANG", "C.UTF-8", 1);
  if (child == EChild::kShowBuf) ChildShowBuf();
  const bool fQuietEnd = child == EChild::kQuietEnd;
  char ach[16];
  for (int i = 0; i < kWrites; ++i) {
    std::snprintf(ach, sizeof ach, "%06d", i);
    WriteAt(ach, 3);
  }
  WriteAt(kFinalField, 3);
  WriteAt(kLast, 4);
  if (fQuietEnd) {
    DosSleep(400);
    // Straight to the terminal, beside the screen layer.
    ssize_t n = write(1, kAfterQuiet, sizeof kAfterQuiet - 1);
    (void)n;
    DosSleep(100);
  }
  std::exit(0);
}

struct ChildOutput {
  std::string strOut;
  double dSeconds;  // from the first to the last byte
  int iStatus;
};

// Runs the child on a pseudo terminal; answers its cursor queries and
// collects everything it sends to the terminal.
ChildOutput RunOnPty(EChild child) {
  ChildOutput out{"", 0.0, -1};
  struct winsize ws = {};
  ws.ws_row = 30;
  ws.ws_col = 100;
  int fdMaster = -1;
  const pid_t pid = forkpty(&fdMaster, nullptr, nullptr, &ws);
  if (pid < 0) return out;
  if (pid == 0) ChildRun(child);
  Clock::time_point tpFirst{}, tpLast{};
  const Clock::time_point tpGiveUp = Clock::now() + std::chrono::seconds(60);
  char ach[4096];
  while (Clock::now() < tpGiveUp) {
    struct pollfd pfd = {fdMaster, POLLIN, 0};
    if (poll(&pfd, 1, 1000) <= 0) continue;
    const ssize_t n = read(fdMaster, ach, sizeof ach);
    if (n <= 0) break;  // the child has ended and closed the terminal
    if (out.strOut.empty()) tpFirst = Clock::now();
    tpLast = Clock::now();
    const size_t cBefore = out.strOut.size();
    out.strOut.append(ach, static_cast<size_t>(n));
    // A cursor query that arrived in this piece: the cursor stands at 1,1.
    if (out.strOut.find("\x1b[6n", cBefore > 3 ? cBefore - 3 : 0) != std::string::npos) {
      ssize_t w = write(fdMaster, "\x1b[1;1R", 6);
      (void)w;
    }
  }
  waitpid(pid, &out.iStatus, 0);
  close(fdMaster);
  out.dSeconds = std::chrono::duration<double>(tpLast - tpFirst).count();
  return out;
}

size_t CountOf(const std::string& s, const std::string& strWhat) {
  size_t c = 0;
  for (size_t i = s.find(strWhat); i != std::string::npos; i = s.find(strWhat, i + 1)) ++c;
  return c;
}

struct PacingCase {
  const char* pszName;
  bool fQuietEnd;
};

class VioPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(VioPacing, SendsAtMostEveryIntervalAndShowsTheLastState) {
  const ChildOutput out = RunOnPty(GetParam().fQuietEnd ? EChild::kQuietEnd : EChild::kExitAtOnce);
  ASSERT_TRUE(WIFEXITED(out.iStatus)) << out.iStatus;
  EXPECT_EQ(WEXITSTATUS(out.iStatus), 0);
  // Every update is wrapped in save/restore cursor; the cursor query
  // round-trip is not one.
  const size_t cUpdates = CountOf(out.strOut, "\x1b" "7");
  const size_t cAllowed = static_cast<size_t>(out.dSeconds / 0.05) + 4;
  EXPECT_LE(cUpdates, cAllowed) << "updates in " << out.dSeconds << " s";
  EXPECT_LT(cUpdates, static_cast<size_t>(kWrites / 10));
  // The last states of both rows reached the terminal (only changed cells
  // are sent, so the last text of the field shares none with the counts).
  const size_t iLastField = out.strOut.rfind(kFinalField);
  const size_t iLast = out.strOut.find(kLast);
  EXPECT_NE(iLastField, std::string::npos);
  ASSERT_NE(iLast, std::string::npos);
  if (GetParam().fQuietEnd) {
    // Sent while the program was quiet, before its next output.
    const size_t iAfter = out.strOut.find(kAfterQuiet);
    ASSERT_NE(iAfter, std::string::npos);
    EXPECT_LT(iLast, iAfter);
    EXPECT_LT(iLastField, iAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, VioPacing,
                         ::testing::Values(PacingCase{"QuietThenOutput", true},
                                           PacingCase{"ExitAtOnce", false}),
                         [](const ::testing::TestParamInfo<PacingCase>& info) {
                           return std::string(info.param.pszName);
                         });

TEST(VioShowBuf, SendsATextThatIsReplacedRightAfter) {
  EXPECT_EQ(VioShowBuf(0, 0, 1), ERROR_VIO_INVALID_HANDLE);
  const ChildOutput out = RunOnPty(EChild::kShowBuf);
  ASSERT_TRUE(WIFEXITED(out.iStatus)) << out.iStatus;
  const size_t iShown = out.strOut.find(kShown);
  const size_t iReplacing = out.strOut.find(kReplacing);
  ASSERT_NE(iShown, std::string::npos) << out.strOut;
  ASSERT_NE(iReplacing, std::string::npos) << out.strOut;
  EXPECT_LT(iShown, iReplacing);
}

}  // namespace
