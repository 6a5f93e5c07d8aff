// The panel's "set Rexx to" line, read from what the program sent to its
// terminal (the run under script(1)): the file line shows it only until the
// next text replaces it. And whether a pipe was created.
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "RexxChild.h"

namespace {

bool ScriptAvailable() { return std::system("script --version > /dev/null 2>&1") == 0; }

// Runs the program on a terminal of its own in the child's directory and
// returns what it wrote there; fSawFifo tells whether a FIFO appeared in the
// pipe directory meanwhile.
std::string RunOnTerminal(const RexxChild& child, const std::string& strArgs,
                          const std::string& strDevice, bool* pfSawFifo) {
  std::string strEnv;
  for (const std::string& str : child.Env(strDevice)) strEnv += "'" + str + "' ";
  const std::string strCommand = "cd '" + child.Dir() + "' && env " + strEnv +
                                 "script -q -e -c \"" SONILO_BIN " " + strArgs +
                                 "\" tty.txt < /dev/null > /dev/null 2>&1";
  bool fDone = false;
  int iStatus = -1;
  std::thread th([&] {
    iStatus = std::system(strCommand.c_str());
    __atomic_store_n(&fDone, true, __ATOMIC_RELEASE);
  });
  bool fSaw = false;
  while (!__atomic_load_n(&fDone, __ATOMIC_ACQUIRE)) {
    if (!child.Fifos().empty()) fSaw = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  th.join();
  EXPECT_EQ(iStatus, 0) << strCommand;
  *pfSawFifo = fSaw;
  return ReadWholeFile(child.Path("tty.txt"));
}

struct PanelCase {
  const char* pszOption;  // "" for none
  const char* pszShown;
  bool fPipe;
};

void PrintTo(const PanelCase& c, std::ostream* pos) { *pos << (*c.pszOption ? c.pszOption : "no option"); }

class RexxPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(RexxPanel, ShowsTheProcedureAndCreatesAPipeOnlyForAnExistingFile) {
  if (!ScriptAvailable()) GTEST_SKIP() << "script(1) is not installed";
  RexxChild child;
  child.WriteProc("log.rexx", kLogProc);
  bool fSawFifo = false;
  const std::string strTty = RunOnTerminal(
      child, std::string("/r /sp /ct:2 ") + GetParam().pszOption + " take",
      "sim:capture=sine:440,pace=real", &fSawFifo);
  EXPECT_NE(strTty.find(GetParam().pszShown), std::string::npos) << strTty.substr(0, 2000);
  // (The screen layer sends only changed cells: the line that follows
  // shares cells with this one and is not checked as a whole.)
  EXPECT_NE(strTty.find("take.wav"), std::string::npos);
  EXPECT_EQ(fSawFifo, GetParam().fPipe);
  EXPECT_EQ(access(child.Path("arg.txt").c_str(), F_OK) == 0, GetParam().fPipe);
  EXPECT_TRUE(child.Fifos().empty());
  EXPECT_EQ(ReadWholeFile(child.Path("take.wav")).size(), 44u + 2 * 176400u);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RexxPanel,
    ::testing::Values(PanelCase{"/rexx:missing.cmd", "set Rexx to missing.cmd", false},
                      PanelCase{"/rexx:log.rexx", "set Rexx to log.rexx", true},
                      PanelCase{"/rexx:.", "set Rexx to .", false},  // a directory
                      PanelCase{"", "set Rexx to -", false}));

// A minimal WAV file: 44100 Hz stereo 16-bit, cb bytes of silence.
std::string SilentWav(uint32_t cb) {
  std::string str = "RIFF....WAVEfmt ";
  auto put32 = [&](uint32_t ul) {
    for (int i = 0; i < 4; ++i) str += static_cast<char>((ul >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t us) {
    for (int i = 0; i < 2; ++i) str += static_cast<char>((us >> (8 * i)) & 0xFF);
  };
  put32(16);
  put16(1);
  put16(2);
  put32(44100);
  put32(176400);
  put16(4);
  put16(16);
  str += "data";
  put32(cb);
  str += std::string(cb, '\0');
  const uint32_t ulRiff = static_cast<uint32_t>(str.size() - 8);
  for (int i = 0; i < 4; ++i) str[4 + i] = static_cast<char>((ulRiff >> (8 * i)) & 0xFF);
  return str;
}

TEST(RexxPlaying, ProcedureIsNotRunWhilePlaying) {
  RexxChild child;
  child.WriteProc("log.rexx", kLogProc);
  WriteWholeFile(child.Path("tune.wav"), SilentWav(176400));
  child.Start({"/rexx:log.rexx", "tune.wav"}, child.Env("sim:pace=real"));
  bool fSawFifo = false;
  for (int i = 0; i < 50; ++i) {
    if (!child.Fifos().empty()) fSawFifo = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  EXPECT_FALSE(fSawFifo);
  EXPECT_NE(access(child.Path("arg.txt").c_str(), F_OK), 0);
}

}  // namespace
