// The terminal gets the screen at most every 50 ms: a child on a pseudo
// terminal writes a field thousands of times; the test counts the updates
// that reach the terminal and checks that the last state is shown, both
// when the program stops writing and when it ends. VioShowBuf sends a text
// that is replaced right after. At the end the restore takes in a cursor
// answer still on its way, and does not wait for one from a terminal that
// never answered.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

enum class EChild {
  kQuietEnd, kExitAtOnce, kShowBuf, kQueryAtExit, kLongAfterQuery, kQueryShown, kStayAWhile
};
// How the terminal answers the child's cursor queries.
enum class EAnswer { kAtOnce, kLate, kNever };

constexpr char kEnding[] = "ENDING-NOW";
constexpr char kRestoreStart[] = "\x1b\x1b[0m";  // the restore of the terminal's modes begins
constexpr auto kLateAnswerDelay = std::chrono::milliseconds(150);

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

// A cursor query (VioGetCurPos on a thread of its own) is still open when
// the process ends. A second process keeps the terminal open a while (past
// the hang-up signal of the first one's end), so that an answer that came
// after the restore would be echoed.
[[noreturn]] void ChildQueryAtExit() {
  if (fork() == 0) {
    signal(SIGHUP, SIG_IGN);
    usleep(600000);
    _exit(0);
  }
  WriteAt("first", 2);
  std::thread([] {
    USHORT usRow, usCol;
    VioGetCurPos(&usRow, &usCol, 0);
  }).detach();
  DosSleep(50);  // the query is out; its answer comes after the end began
  std::exit(0);
}

// The terminal never answered; the end comes long after the last query.
[[noreturn]] void ChildLongAfterQuery() {
  WriteAt("first", 2);
  DosSleep(1300);
  ssize_t n = write(1, kEnding, sizeof kEnding - 1);  // beside the screen layer
  (void)n;
  std::exit(0);
}

// VioQueryShown's answer on a terminal, shown on it.
[[noreturn]] void ChildQueryShown() {
  ULONG fShown = 7;
  const APIRET rc = VioQueryShown(&fShown, 0);
  char ach[32];
  std::snprintf(ach, sizeof ach, "rc=%lu shown=%lu", static_cast<unsigned long>(rc),
                static_cast<unsigned long>(fShown));
  WriteAt(ach, 2);
  std::exit(0);
}

// A text, then a while without output (the resize test's child). The
// thread sleeps in short steps: the thread sanitizer runs a signal's handler
// only once the blocking call it came in has returned.
[[noreturn]] void ChildStayAWhile() {
  WriteAt("first", 2);
  VioShowBuf(0, 0, 0);
  for (int i = 0; i < 75; ++i) DosSleep(20);
  std::exit(0);
}

// The child's part: the field, then the last text; either a quiet time and
// a line on standard output (kQuietEnd), or the end of the process at once.
[[noreturn]] void ChildRun(EChild child) {
  unsetenv("SONILO_VIO_NOTTY");
  setenv("LANG", "C.UTF-8", 1);
  if (child == EChild::kShowBuf) ChildShowBuf();
  if (child == EChild::kQueryAtExit) ChildQueryAtExit();
  if (child == EChild::kLongAfterQuery) ChildLongAfterQuery();
  if (child == EChild::kQueryShown) ChildQueryShown();
  if (child == EChild::kStayAWhile) ChildStayAWhile();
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
  double dEndSeconds;  // from kEnding to the restore's sequence (-1: not both seen)
  int iStatus;
};

// Runs the child on a pseudo terminal; answers its cursor queries as asked
// and collects everything it sends to the terminal.
ChildOutput RunOnPty(EChild child, EAnswer answer = EAnswer::kAtOnce) {
  ChildOutput out{"", 0.0, -1.0, -1};
  struct winsize ws = {};
  ws.ws_row = 30;
  ws.ws_col = 100;
  int fdMaster = -1;
  const pid_t pid = forkpty(&fdMaster, nullptr, nullptr, &ws);
  if (pid < 0) return out;
  if (pid == 0) ChildRun(child);
  Clock::time_point tpFirst{}, tpLast{}, tpEnding{}, tpRestore{};
  const Clock::time_point tpGiveUp = Clock::now() + std::chrono::seconds(60);
  std::vector<Clock::time_point> answersDue;
  auto answerDue = [&] {
    while (!answersDue.empty() && Clock::now() >= answersDue.front()) {
      ssize_t w = write(fdMaster, "\x1b[1;1R", 6);  // the cursor stands at 1,1
      (void)w;
      answersDue.erase(answersDue.begin());
    }
  };
  char ach[4096];
  while (Clock::now() < tpGiveUp) {
    answerDue();
    struct pollfd pfd = {fdMaster, POLLIN, 0};
    if (poll(&pfd, 1, answersDue.empty() ? 1000 : 5) <= 0) continue;
    const ssize_t n = read(fdMaster, ach, sizeof ach);
    if (n <= 0) break;  // the child has ended and closed the terminal
    if (out.strOut.empty()) tpFirst = Clock::now();
    tpLast = Clock::now();
    const size_t cBefore = out.strOut.size();
    out.strOut.append(ach, static_cast<size_t>(n));
    // Texts that end in this piece (the rest of them may stand before it).
    auto arrived = [&](const char* psz, size_t cch) {
      return out.strOut.find(psz, cBefore >= cch ? cBefore - cch + 1 : 0) != std::string::npos;
    };
    if (tpEnding == Clock::time_point{} && arrived(kEnding, sizeof kEnding - 1)) tpEnding = tpLast;
    if (tpEnding != Clock::time_point{} && tpRestore == Clock::time_point{} &&
        arrived(kRestoreStart, sizeof kRestoreStart - 1))
      tpRestore = tpLast;
    // A cursor query that arrived in this piece.
    if (answer != EAnswer::kNever && arrived("\x1b[6n", 4))
      answersDue.push_back(Clock::now() + (answer == EAnswer::kLate ? kLateAnswerDelay
                                                                    : Clock::duration::zero()));
  }
  waitpid(pid, &out.iStatus, 0);
  close(fdMaster);
  out.dSeconds = std::chrono::duration<double>(tpLast - tpFirst).count();
  if (tpRestore != Clock::time_point{})
    out.dEndSeconds = std::chrono::duration<double>(tpRestore - tpEnding).count();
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

// With a terminal the screen counts as shown (without one, VioCallsTest).
TEST(VioQueryShown, OneOnATerminal) {
  const ChildOutput out = RunOnPty(EChild::kQueryShown);
  ASSERT_TRUE(WIFEXITED(out.iStatus)) << out.iStatus;
  EXPECT_NE(out.strOut.find("rc=0 shown=1"), std::string::npos) << out.strOut;
}

// A resize is taken up soon after its signal (which wakes the input thread;
// it otherwise looks only once a second), when the terminal has settled:
// the layer asks for the cursor to find its drawing's place again well
// within that second.
TEST(VioResize, IsTakenUpSoonAfterItsSignal) {
  struct winsize ws = {};
  ws.ws_row = 30;
  ws.ws_col = 100;
  int fdMaster = -1;
  const pid_t pid = forkpty(&fdMaster, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) ChildRun(EChild::kStayAWhile);
  std::string strOut;
  Clock::time_point tpResized{}, tpQuery{};
  const Clock::time_point tpGiveUp = Clock::now() + std::chrono::seconds(20);
  size_t iAfterResize = 0;
  char ach[4096];
  while (Clock::now() < tpGiveUp && tpQuery == Clock::time_point{}) {
    struct pollfd pfd = {fdMaster, POLLIN, 0};
    if (poll(&pfd, 1, 20) > 0) {
      const ssize_t n = read(fdMaster, ach, sizeof ach);
      if (n <= 0) break;
      strOut.append(ach, static_cast<size_t>(n));
    }
    if (tpResized == Clock::time_point{} && strOut.find("first") != std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the input thread sleeps
      ws.ws_col = 90;
      ASSERT_EQ(ioctl(fdMaster, TIOCSWINSZ, &ws), 0);
      tpResized = Clock::now();
      iAfterResize = strOut.size();
    }
    if (tpResized != Clock::time_point{} && strOut.find("\x1b[6n", iAfterResize) != std::string::npos)
      tpQuery = Clock::now();
  }
  int iStatus = 0;
  waitpid(pid, &iStatus, 0);
  close(fdMaster);
  ASSERT_NE(tpResized, Clock::time_point{}) << strOut;
  ASSERT_NE(tpQuery, Clock::time_point{}) << "no cursor query after the resize";
  EXPECT_LT(std::chrono::duration<double>(tpQuery - tpResized).count(), 0.5);
}

// A cursor answer that comes while the program ends is taken in before the
// terminal's modes are back: it is not echoed onto the shell's line.
TEST(VioEnd, TakesInACursorAnswerOnItsWay) {
  const ChildOutput out = RunOnPty(EChild::kQueryAtExit, EAnswer::kLate);
  ASSERT_TRUE(WIFEXITED(out.iStatus)) << out.iStatus;
  EXPECT_EQ(WEXITSTATUS(out.iStatus), 0);
  EXPECT_EQ(CountOf(out.strOut, "\x1b[6n"), 2u) << out.strOut;  // at the start and at the end
  EXPECT_EQ(out.strOut.find("1;1R"), std::string::npos) << out.strOut;
}

// A terminal that never answered does not hold up the end: an answer to a
// query more than a second old is not waited for, the modes are put back
// at once (the restore's wait for answers on their way is 300 ms).
TEST(VioEnd, DoesNotWaitForAnAnswerLongOverdue) {
  const ChildOutput out = RunOnPty(EChild::kLongAfterQuery, EAnswer::kNever);
  ASSERT_TRUE(WIFEXITED(out.iStatus)) << out.iStatus;
  EXPECT_EQ(WEXITSTATUS(out.iStatus), 0);
  ASSERT_GE(out.dEndSeconds, 0.0) << out.strOut;
  EXPECT_LT(out.dEndSeconds, 0.25);
}

}  // namespace
