// A terminal that stops taking output (its reader stands still, its output
// is stopped) while a thread keeps drawing: Esc still ends the program, and
// once the terminal takes output again the drawing reaches it whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "os2cp.h"
#include "os2vio.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr USHORT kRows = 30;
constexpr USHORT kCols = 100;
constexpr USHORT kFirstPatternRow = 7;
constexpr int kBoundedWrites = 400;  // far more than the terminal holds
constexpr char kReady[] = "READY-TO-DRAW";
constexpr char kLastRow[] = "LAST-ROW-TEXT";
constexpr char kAfterKey[] = "AFTER-THE-KEY";
constexpr char kLongestShow[] = "LONGEST-SHOW-MS=";
constexpr int kEscExit = 27;

void WriteAt(const std::string& s, USHORT usRow) {
  VioWrtCharStr(const_cast<PCH>(s.c_str()), static_cast<USHORT>(s.size()), usRow, 0, 0);
}

// The character that fills the pattern rows in draw i.
char PatternChar(int i) { return static_cast<char>('A' + i % 26); }

// The longest a VioShowBuf of the drawer took, in ms: the drawing thread is
// often the audio thread, which a terminal that stands still must not hold.
std::atomic<long long> g_msLongestShow{0};

// Every cell of the pattern rows changes, and each draw is sent at once.
void DrawPatterns(int cDraws) {
  for (int i = 0; cDraws < 0 || i < cDraws; ++i) {
    const std::string strRow(kCols, PatternChar(i));
    for (USHORT r = kFirstPatternRow; r < kRows; ++r) WriteAt(strRow, r);
    const Clock::time_point tpShow = Clock::now();
    VioShowBuf(0, 0, 0);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tpShow).count();
    if (ms > g_msLongestShow.load()) g_msLongestShow.store(ms);
  }
}

enum class EStall { kNeverReadAgain, kReadAgain };

// The child on the pseudo terminal. Never read again: a thread draws without
// end while the main thread waits for Esc and then ends with 27. Read again:
// a thread draws a bounded count and a last row; the main thread waits for a
// key, writes one more row and ends with 0.
[[noreturn]] void ChildRun(EStall stall) {
  unsetenv("SONILO_VIO_NOTTY");
  setenv("TERM", "xterm", 1);
  setenv("LANG", "C.UTF-8", 1);
  WriteAt(kReady, 0);
  VioShowBuf(0, 0, 0);
  const bool fEndless = stall == EStall::kNeverReadAgain;
  std::thread drawer([fEndless] {
    DrawPatterns(fEndless ? -1 : kBoundedWrites);
    WriteAt(kLastRow, 5);
    VioShowBuf(0, 0, 0);
  });
  KBDKEYINFO key = {};
  do {
    if (KbdCharIn(&key, IO_WAIT, 0) != NO_ERROR) std::_Exit(3);
  } while (fEndless && key.chChar != 0x1B);
  if (fEndless) std::exit(kEscExit);  // the drawer still runs
  drawer.join();
  WriteAt(kLongestShow + std::to_string(g_msLongestShow.load()) + ";", 4);
  WriteAt(kAfterKey, 6);
  VioShowBuf(0, 0, 0);
  std::exit(0);
}

// Reads what the child sends; answers its cursor queries (cursor at 1,1).
// Returns false once the child closed the terminal.
bool ReadSome(int fdMaster, std::string& strOut, int msWait) {
  struct pollfd pfd = {fdMaster, POLLIN, 0};
  if (poll(&pfd, 1, msWait) <= 0) return true;
  char ach[4096];
  const ssize_t n = read(fdMaster, ach, sizeof ach);
  if (n <= 0) return false;
  const size_t cBefore = strOut.size();
  strOut.append(ach, static_cast<size_t>(n));
  if (strOut.find("\x1b[6n", cBefore > 3 ? cBefore - 3 : 0) != std::string::npos) {
    ssize_t w = write(fdMaster, "\x1b[1;1R", 6);
    (void)w;
  }
  return true;
}

// Waits until the terminal's read side holds a full line buffer that stops
// growing: the child has filled the terminal and its writes find no room.
void WaitUntilFull(int fdMaster) {
  constexpr int kFullLineBuffer = 4000;  // the line discipline keeps 4095 bytes
  int cLast = -1;
  Clock::time_point tpSame = Clock::now();
  const Clock::time_point tpGiveUp = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < tpGiveUp) {
    int c = 0;
    ioctl(fdMaster, FIONREAD, &c);
    if (c != cLast) {
      cLast = c;
      tpSame = Clock::now();
    } else if (c >= kFullLineBuffer && Clock::now() - tpSame > std::chrono::milliseconds(300)) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The child's exit status, or -1 when it has not ended within ms (then it
// is killed).
int WaitForChild(pid_t pid, int ms) {
  const Clock::time_point tpEnd = Clock::now() + std::chrono::milliseconds(ms);
  int iStatus = 0;
  while (Clock::now() < tpEnd) {
    if (waitpid(pid, &iStatus, WNOHANG) == pid) return iStatus;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &iStatus, 0);
  return -1;
}

struct StallCase {
  const char* pszName;
  EStall stall;
};

class VioStalledTerminal : public ::testing::TestWithParam<StallCase> {};

TEST_P(VioStalledTerminal, EscEndsTheRunAndTheDrawingArrivesWhole) {
  const EStall stall = GetParam().stall;
  struct winsize ws = {};
  ws.ws_row = kRows;
  ws.ws_col = kCols;
  int fdMaster = -1;
  const pid_t pid = forkpty(&fdMaster, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0);
  if (pid == 0) ChildRun(stall);
  std::string strOut;
  const Clock::time_point tpGiveUp = Clock::now() + std::chrono::seconds(20);
  while (strOut.find(kReady) == std::string::npos && Clock::now() < tpGiveUp)
    if (!ReadSome(fdMaster, strOut, 100)) break;
  ASSERT_NE(strOut.find(kReady), std::string::npos) << strOut;

  // From here the terminal takes nothing until the child's writes stall.
  WaitUntilFull(fdMaster);
  if (stall == EStall::kNeverReadAgain) {
    ASSERT_EQ(write(fdMaster, "\x1b", 1), 1);
    const int iStatus = WaitForChild(pid, 10000);
    ASSERT_NE(iStatus, -1) << "Esc did not end the program while its terminal took no output";
    ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
    EXPECT_EQ(WEXITSTATUS(iStatus), kEscExit);
    close(fdMaster);
    return;
  }
  // Three times as long as a writer waits for a terminal that stands still.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  const size_t cBeforeResume = strOut.size();
  ASSERT_EQ(write(fdMaster, "g", 1), 1);
  while (ReadSome(fdMaster, strOut, 1000) && Clock::now() < tpGiveUp + std::chrono::seconds(20)) {
  }
  const int iStatus = WaitForChild(pid, 10000);
  close(fdMaster);
  ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
  EXPECT_EQ(WEXITSTATUS(iStatus), 0);
  // What the drawer wrote last, and the row written after the key, reached
  // the terminal once it took output again.
  const std::string strResumed = strOut.substr(cBeforeResume);
  EXPECT_NE(strResumed.find(kLastRow), std::string::npos);
  EXPECT_NE(strResumed.find(std::string(kCols, PatternChar(kBoundedWrites - 1))), std::string::npos);
  EXPECT_NE(strResumed.find(kAfterKey), std::string::npos);
  // No show held the drawing thread for long while the terminal stood still.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(strResumed, m, std::regex(std::string(kLongestShow) + "([0-9]+);")));
  EXPECT_LT(std::stoi(m[1].str()), 300) << "a show waited that long (ms) for the terminal";
  // The drawing sent again after the stall first puts the cursor back on its
  // cell, so that the drawing's save and restore of the cursor leave it there
  // (the drawing begins by turning autowrap off).
  EXPECT_TRUE(std::regex_search(strResumed, std::regex("\x1b\\[0m\x1b\\[[0-9]+;[0-9]+H\x1b\\[\\?7l\x1b" "7")));
}

INSTANTIATE_TEST_SUITE_P(Stalls, VioStalledTerminal,
                         ::testing::Values(StallCase{"NeverReadAgain", EStall::kNeverReadAgain},
                                           StallCase{"ReadAgain", EStall::kReadAgain}),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
