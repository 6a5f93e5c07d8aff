// The play keys and the mouse in a terminal: the program plays a WAV file
// into the simulated device in a tmux pane; the test presses the keys,
// clicks on the progress row and reads the speed line, the position fields
// and the progress marker back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PanelPane.h"

namespace {

const int kSeconds = 40;
const int kBytesPerSecond = 44100 * 4;  // 16-bit stereo at 44100 Hz
const int kDataBytes = kSeconds * kBytesPerSecond;  // 7,056,000

// 40 s of a quiet 440 Hz tone, 16-bit stereo at 44100 Hz.
void WriteTone(const std::string& strPath) { WriteToneWav(strPath, kSeconds); }

std::string Padded(const std::string& s, size_t n) {
  std::string r = s;
  r.resize(n, ' ');
  return r;
}

class PlayPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
    WriteTone(pane.Dir() + "/tone.wav");
  }
  int StartPlaying(const std::string& strOptions, const std::string& strDevice = "sim:") {
    pane.Start("tone.wav " + strOptions, strDevice);
    EXPECT_TRUE(pane.WaitFor("x1.000 real")) << Screen();
    T = pane.PanelTop();
    return T;
  }
  std::string Screen() {
    std::string s;
    for (const std::string& r : pane.Rows()) s += r + "\n";
    return s;
  }
  // Waits until the cells from (T + row, col) show the text.
  bool Shows(int iRow, int iCol, const std::string& strText, int ms = 3000) {
    const int cch = static_cast<int>(Utf8Chars(strText).size());
    return pane.WaitUntil(
        [&](const std::vector<std::string>&) { return pane.Text(T + iRow, iCol, cch) == strText; },
        ms);
  }
  std::string Speed() { return pane.Text(T + 1, 57, 21); }
  // The position fields as "bytes|elapsed".
  std::string Position() {
    return pane.Text(T + 5, 1, 13) + "|" + pane.Text(T + 5, 23, 22);
  }
  bool ShowsPosition(const std::string& strBytes, const std::string& strElapsed) {
    const std::string strWant = Padded(strBytes, 13) + "|" + Padded(strElapsed, 22);
    return pane.WaitUntil([&](const std::vector<std::string>&) { return Position() == strWant; },
                          3000);
  }
  // The column of the progress marker, -1 when none.
  int MarkerColumn() {
    std::vector<std::string> chars = Utf8Chars(pane.Text(T + 4, 0, 80));
    int iFound = -1;
    for (size_t i = 0; i < chars.size(); ++i)
      if (chars[i] == kMark) iFound = iFound < 0 ? static_cast<int>(i) : -2;
    return iFound;
  }
  bool MarkerAt(int iCol) {
    return pane.WaitUntil([&](const std::vector<std::string>&) { return MarkerColumn() == iCol; },
                          3000);
  }
  void EndWithEsc() {
    pane.Keys("Escape");
    EXPECT_TRUE(pane.WaitUntil(
        [&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }))
        << Screen();
    EXPECT_EQ(pane.ExitCode(), 27);
  }

  // Starts paused with the options; without a key the position fields and
  // the marker (first cell of the window) show the start.
  void ExpectStartedPausedAt(const std::string& strOptions, const std::string& strBytes,
                             const std::string& strElapsed, const std::string& strRemaining) {
    ASSERT_GE(StartPlaying(strOptions), 0) << Screen();
    ASSERT_TRUE(Shows(1, 38, "paused")) << Screen();
    EXPECT_TRUE(ShowsPosition(strBytes, strElapsed)) << Screen();
    EXPECT_TRUE(Shows(5, 45, Padded(strRemaining, 34))) << Screen();
    EXPECT_TRUE(MarkerAt(1)) << Screen();
    EndWithEsc();
  }

  PanelPane pane;
  int T = -1;
};

TEST_F(PlayPanel, SpeedModeAndDirectionKeys) {
  ASSERT_GE(StartPlaying(""), 0) << Screen();
  EXPECT_EQ(Speed(), Padded("x1.000 real", 21));
  for (int i = 0; i < 5; ++i) pane.Literal("+");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.005 real", 21))) << Screen();
  pane.Literal("-");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.004 real", 21))) << Screen();
  pane.Literal("0");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.000 real", 21))) << Screen();
  pane.Literal("M");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.000 block", 21))) << Screen();
  pane.Literal("B");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.000 block backward", 21))) << Screen();
  pane.Literal("m");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.000 real backward", 21))) << Screen();
  pane.Literal("b");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.000 real", 21))) << Screen();
  pane.Keys("C-]");
  EXPECT_TRUE(Shows(1, 57, Padded("x2.000 real", 21))) << Screen();
  pane.Keys("C-_");
  EXPECT_TRUE(Shows(1, 57, Padded("x1.000 real", 21))) << Screen();
  // The legend of the play keys.
  EXPECT_EQ(pane.Text(T + 8, 0, 80),
            std::string(kV) + "ESC " + kV + "space" + kV + "shift+\u2191\u2193" + kV +
                "\u2191\u2193 " + kV + "  +- " + kV + " M  " + kV + "     \u2190    \u2192  " + kV +
                "    PgUp PgDn " + kV + "    B         " + kV);
  EndWithEsc();
}

TEST_F(PlayPanel, SeekKeysWhilePaused) {
  ASSERT_GE(StartPlaying("/p"), 0) << Screen();
  ASSERT_TRUE(Shows(1, 38, "paused")) << Screen();
  const struct {
    const char* pszKey;
    const char* pszBytes;
    const char* pszElapsed;
    int iMarker;
  } steps[] = {
      {"Home", "        0    ", "00:00:00 - 0.000", 1},
      {"Right", "  176,400    ", "00:00:01 - 1.000", 2},
      {"PageDown", "1,940,400    ", "00:00:11 - 11.000", 22},
      {"Left", "1,764,000    ", "00:00:10 - 10.000", 20},
      {"PageUp", "        0    ", "00:00:00 - 0.000", 1},
      {"PageUp", "        0    ", "00:00:00 - 0.000", 1},
      {"End", "7,056,000    ", "00:00:40 - 40.000", 78},
      {"Right", "7,056,000    ", "00:00:40 - 40.000", 78},
      {"Home", "        0    ", "00:00:00 - 0.000", 1},
  };
  for (const auto& s : steps) {
    pane.Keys(s.pszKey);
    EXPECT_TRUE(ShowsPosition(s.pszBytes, s.pszElapsed)) << s.pszKey << "\n" << Screen();
    EXPECT_TRUE(MarkerAt(s.iMarker)) << s.pszKey << "\n" << Screen();
  }
  pane.Keys("End");
  EXPECT_TRUE(Shows(5, 45, Padded("remaining 00:00:00 - 0.000", 34))) << Screen();
  pane.Keys("Home");
  EXPECT_TRUE(Shows(5, 45, Padded("remaining 00:00:40 - 40.000", 34))) << Screen();
  EndWithEsc();
}

// Paused after playing, the seeks show the position that will be heard
// (not where refilling the queue left the file), and add up from there.
TEST_F(PlayPanel, SeeksWhilePausedAfterPlayingShowWhatIsHeard) {
  ASSERT_GE(StartPlaying(""), 0) << Screen();
  SleepMs(700);
  pane.Keys("Space");
  ASSERT_TRUE(Shows(1, 38, "paused")) << Screen();
  const struct {
    const char* pszKey;
    const char* pszBytes;
    const char* pszElapsed;
  } steps[] = {
      {"Home", "        0    ", "00:00:00 - 0.000"},
      {"Right", "  176,400    ", "00:00:01 - 1.000"},
      {"Right", "  352,800    ", "00:00:02 - 2.000"},
      {"PageDown", "2,116,800    ", "00:00:12 - 12.000"},
      {"Left", "1,940,400    ", "00:00:11 - 11.000"},
      {"Up", "1,940,400    ", "00:00:11 - 11.000"},  // a key that does not seek
  };
  for (const auto& s : steps) {
    pane.Keys(s.pszKey);
    EXPECT_TRUE(ShowsPosition(s.pszBytes, s.pszElapsed)) << s.pszKey << "\n" << Screen();
  }
  // Playing on goes from there.
  pane.Keys("Space");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    const std::string strElapsed = pane.Text(T + 5, 23, 8);
    return strElapsed >= "00:00:11" && strElapsed <= "00:00:13";
  })) << Screen();
  EndWithEsc();
}

// The bytes of a playback that the simulated device had sounded when it
// paused, from its trace: every "heard at=T len=N" of the stream counts up to
// the "device paused" time. -1 without a pause in the trace.
long HeardAtPause(const std::string& strTrace) {
  std::ifstream in(strTrace);
  std::vector<std::pair<double, long>> heard;
  double dPaused = -1;
  for (std::string line; std::getline(in, line) && dPaused < 0;) {
    const size_t at = line.find("heard at="), len = line.find(" len=");
    if (at != std::string::npos && len != std::string::npos)
      heard.emplace_back(std::stod(line.substr(at + 9)), std::stol(line.substr(len + 5)));
    if (line.find(" device paused") != std::string::npos) dPaused = std::stod(line);
  }
  if (dPaused < 0) return -1;
  double dBytes = 0;
  for (const auto& h : heard)
    dBytes += std::min<double>(h.second, std::max(0.0, (dPaused - h.first) * kBytesPerSecond));
  return static_cast<long>(dBytes);
}

// Pausing a playback shows the position heard, not where filling the queue
// left the file; a seek while paused goes from there.
TEST_F(PlayPanel, PausingShowsThePositionHeard) {
  const std::string strTrace = pane.Dir() + "/trace";
  pane.Start("tone.wav", "sim:", "SONILO_AUDIO_TRACE=" + strTrace);
  ASSERT_TRUE(pane.WaitFor("x1.000 real")) << Screen();
  T = pane.PanelTop();
  SleepMs(900);
  pane.Keys("Space");
  ASSERT_TRUE(Shows(1, 38, "paused")) << Screen();
  long lHeard = -1;
  for (int i = 0; i < 100 && lHeard < 0; ++i, SleepMs(20)) lHeard = HeardAtPause(strTrace);
  ASSERT_GT(lHeard, kBytesPerSecond / 2);
  // The fields settle on the paused position (no buffer draws them later).
  SleepMs(300);
  const long lShown = Digits(pane.Text(T + 5, 1, 13));
  // Within 10 ms; the queue ahead of the device is 186 ms at the default
  // buffer count.
  EXPECT_NEAR(lShown, lHeard, kBytesPerSecond / 100) << Screen();
  EXPECT_EQ(lShown % 4, 0);
  // A second, the seconds field agrees with the bytes.
  const std::string strElapsed = pane.Text(T + 5, 23, 22);
  const size_t iDash = strElapsed.find("- ");
  ASSERT_NE(iDash, std::string::npos) << strElapsed;
  EXPECT_NEAR(std::stod(strElapsed.substr(iDash + 2)), static_cast<double>(lShown) / kBytesPerSecond, 0.0006)
      << strElapsed;
  pane.Keys("Right");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return Digits(pane.Text(T + 5, 1, 13)) == lShown + kBytesPerSecond;
  })) << lShown << "\n" << Screen();
  EndWithEsc();
}

// Started paused, the position fields and the marker show where the run
// stands before any key is pressed.
TEST_F(PlayPanel, StartedPausedShowsThePositionAtOnce) {
  ExpectStartedPausedAt("/p", "        0    ", "00:00:00 - 0.000", "remaining 00:00:40 - 40.000");
}

TEST_F(PlayPanel, StartedPausedInsideTheFileShowsTheStartPosition) {
  // 10.5 s at 44100 Hz: 463050 frames of 4 bytes
  ExpectStartedPausedAt("/p /st:10.5", "1,852,200    ", "00:00:10 - 10.500",
                        "remaining 00:00:29 - 29.500");
}

TEST_F(PlayPanel, OscillatorWaveformsAndFrequency) {
  ASSERT_GE(StartPlaying("/osz /p"), 0) << Screen();
  pane.Keys("Home");
  ASSERT_TRUE(ShowsPosition("        0    ", "00:00:00 - 0.000")) << Screen();
  // The frequency readout follows every key; the file's samples play.
  EXPECT_TRUE(Shows(1, 48, "    1000")) << Screen();
  pane.Literal("S");
  pane.Keys("Right");
  EXPECT_TRUE(Shows(1, 48, "    1001")) << Screen();
  pane.Keys("PageUp");
  EXPECT_TRUE(Shows(1, 48, "     991")) << Screen();
  // The other waveforms take the seek keys as well; the position stays.
  for (const char* psz : {"T", "l", "R", "c", "Z", "s"}) {
    pane.Literal(psz);
    pane.Keys("Right");
  }
  EXPECT_TRUE(Shows(1, 48, "     997")) << Screen();
  EXPECT_TRUE(ShowsPosition("        0    ", "00:00:00 - 0.000")) << Screen();
  // "F": the file again, and the seek keys move the position.
  pane.Literal("F");
  pane.Keys("Right");
  EXPECT_TRUE(ShowsPosition("  176,400    ", "00:00:01 - 1.000")) << Screen();
  EXPECT_EQ(pane.Text(T + 1, 48, 8), "     997");
  EndWithEsc();
}

TEST_F(PlayPanel, WaveformKeysNeedTheSwitch) {
  ASSERT_GE(StartPlaying("/p"), 0) << Screen();
  pane.Keys("Home");
  ASSERT_TRUE(ShowsPosition("        0    ", "00:00:00 - 0.000")) << Screen();
  pane.Literal("S");
  pane.Keys("Right");
  // No oscillator: the key moved the position, no frequency is shown.
  EXPECT_TRUE(ShowsPosition("  176,400    ", "00:00:01 - 1.000")) << Screen();
  EXPECT_EQ(pane.Text(T + 1, 47, 9), "         ");
  EndWithEsc();
}

TEST_F(PlayPanel, IdleWhilePaused) {
  // Paused, the threads wait: keyboard, mouse, clock and the device take
  // next to no time (a wait that turns into a loop takes a whole core).
  ASSERT_GE(StartPlaying("/p /sp"), 0) << Screen();
  ASSERT_TRUE(Shows(1, 38, "paused")) << Screen();
  const double dBefore = pane.CpuSeconds();
  ASSERT_GE(dBefore, 0);
  SleepMs(3000);
  const double dUsed = pane.CpuSeconds() - dBefore;
  EXPECT_LT(dUsed, 0.3) << "CPU seconds in 3 s";
  EndWithEsc();
}

TEST_F(PlayPanel, MouseSeeksOnTheProgressRow) {
  ASSERT_GE(StartPlaying("/p"), 0) << Screen();
  pane.Keys("End");
  ASSERT_TRUE(ShowsPosition("7,056,000    ", "00:00:40 - 40.000")) << Screen();
  const int iRow = T + 4;
  // 1,764,000 frames: 22,909 frames a step.
  const struct {
    const char* pszName;
    int iRow, iCol, iButton;
    const char* pszBytes;
    const char* pszElapsed;
    int iMarker;
  } clicks[] = {
      {"FirstCell", iRow, 1, 0, "        0    ", "00:00:00 - 0.000", 1},
      {"Middle", iRow, 1 + 38, 0, "3,482,168    ", "00:00:19 - 19.740", 1 + 38},
      {"OtherRow", iRow + 1, 60, 0, "3,482,168    ", "00:00:19 - 19.740", 1 + 38},
      {"FileRow", iRow - 1, 10, 0, "3,482,168    ", "00:00:19 - 19.740", 1 + 38},
      {"RightButton", iRow, 10, 2, "3,482,168    ", "00:00:19 - 19.740", 1 + 38},
      {"RightOfThePanel", iRow, 90, 0, "3,482,168    ", "00:00:19 - 19.740", 1 + 38},
      // The right border: step 78 lies past the end; the file keeps its end.
      {"RightBorder", iRow, 79, 0, "7,056,000    ", "00:00:40 - 40.000", 78},
      {"LeftBorder", iRow, 0, 0, "        0    ", "00:00:00 - 0.000", 1},
      // The last inner cell lands within a step of the end: 39.99984 s shows
      // as a whole 40 s.
      {"LastCell", iRow, 78, 0, "7,055,972    ", "00:00:40 - 40.000", 78},
  };
  for (const auto& c : clicks) {
    pane.Click(c.iRow, c.iCol, c.iButton);
    if (c.iRow != iRow || c.iButton != 0 || c.iCol > 79) SleepMs(300);  // nothing is to happen
    EXPECT_TRUE(ShowsPosition(c.pszBytes, c.pszElapsed)) << c.pszName << "\n" << Screen();
    EXPECT_TRUE(MarkerAt(c.iMarker)) << c.pszName << "\n" << Screen();
  }
  // Dragging with button 1 held keeps seeking.
  pane.Literal("\x1b[<0;2;" + std::to_string(iRow + 1) + "M");
  pane.Literal("\x1b[<32;12;" + std::to_string(iRow + 1) + "M");
  EXPECT_TRUE(ShowsPosition("  916,360    ", "00:00:05 - 5.195")) << Screen();
  EXPECT_TRUE(MarkerAt(11)) << Screen();
  pane.Literal("\x1b[<0;12;" + std::to_string(iRow + 1) + "m");
  EndWithEsc();
}

// ALSA's "null" device has no master volume: the field shows no value and
// the first attempt to change it says so on the message row.
TEST_F(PlayPanel, NoMasterVolumeShowsNoValueAndSaysSo) {
  ASSERT_GE(StartPlaying("/p", "null"), 0) << Screen();
  EXPECT_TRUE(Shows(1, 10, "M.vol.    %")) << Screen();
  EXPECT_EQ(pane.Text(T + 6, 1, 24), std::string(24, ' ')) << Screen();
  pane.Keys("S-Up");
  EXPECT_TRUE(Shows(6, 1, "no master volume control")) << Screen();
  EXPECT_EQ(pane.Text(T + 1, 10, 11), "M.vol.    %") << Screen();
  EndWithEsc();
}

// The device is lost for a moment and comes back: the gap is counted on the
// message row while the playback goes on.
TEST_F(PlayPanel, ALostDeviceShowsOnTheMessageRow) {
  ASSERT_GE(StartPlaying("", "sim:fail=30,recover=300"), 0) << Screen();
  EXPECT_TRUE(pane.WaitUntil(
      [&](const std::vector<std::string>&) { return pane.Text(T + 6, 1, 12) == "1 underrun, "; }, 8000))
      << Screen();
  EXPECT_NE(pane.Text(T + 6, 1, 60).find(" frames ("), std::string::npos) << Screen();
  EndWithEsc();
}

// A seek is heard at once: what the device and the mixer still held of the
// old position is dropped. The file's first 20 s hold one sample value and
// the rest another; the device's output shows where the new position's
// audio begins, and its trace when that audio sounds. A seek that left the
// queued buffers in place would be heard only after all of them.
TEST_F(PlayPanel, ASeekIsHeardWithinTwoBuffers) {
  const std::string strWav = pane.Dir() + "/halves.wav";
  WriteToneWav(strWav, kSeconds);
  {
    std::fstream f(strWav, std::ios::in | std::ios::out | std::ios::binary);
    const std::vector<char> first(kBytesPerSecond, 0x11), second(kBytesPerSecond, 0x33);
    f.seekp(44);
    for (int i = 0; i < kSeconds; ++i) f.write((i < 20 ? first : second).data(), kBytesPerSecond);
  }
  const std::string strTrace = pane.Dir() + "/trace";
  const std::string strOut = pane.Dir() + "/out.raw";
  // 40 device buffers hold 1.8 s: what a seek that kept them would add.
  pane.Start("halves.wav /bufcnt:40", "sim:pace=real,play=" + strOut, "SONILO_AUDIO_TRACE=" + strTrace);
  ASSERT_TRUE(pane.WaitFor("x1.000 real")) << Screen();
  T = pane.PanelTop();
  SleepMs(700);  // the device holds a full queue
  const double dKey = std::chrono::duration<double>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  pane.Keys("NPage NPage");  // 20 s on, into the second half
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.Text(T + 5, 23, 8) >= "00:00:20";
  })) << Screen();
  SleepMs(2500);  // longer than the old queue plays
  EndWithEsc();

  std::ifstream trace(strTrace);
  double dBuffer = 0;
  struct Heard {
    double dAt;
    unsigned long cb;
  };
  std::vector<Heard> heard;  // in the order written
  for (std::string strLine; std::getline(trace, strLine);) {
    const size_t iSize = strLine.find(" buffers count=");
    if (iSize != std::string::npos && strLine.find(" size=") != std::string::npos)
      dBuffer = std::stoul(strLine.substr(strLine.find(" size=") + 6)) / double(kBytesPerSecond);
    const size_t iAt = strLine.find(" heard at="), iLen = strLine.find(" len=");
    if (iAt != std::string::npos && iLen != std::string::npos)
      heard.push_back({std::stod(strLine.substr(iAt + 10)), std::stoul(strLine.substr(iLen + 5))});
  }
  ASSERT_GT(dBuffer, 0) << "no buffer size in the trace";
  std::ifstream out(strOut, std::ios::binary);
  const std::string strPlayed((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  const size_t iNew = strPlayed.find(std::string(4, 0x33));
  ASSERT_NE(iNew, std::string::npos) << "the second half was never played";
  double dHeard = -1;
  size_t cbBefore = 0;
  for (const Heard& h : heard) {
    if (iNew < cbBefore + h.cb) {
      dHeard = h.dAt + (iNew - cbBefore) / double(kBytesPerSecond);
      break;
    }
    cbBefore += h.cb;
  }
  ASSERT_GE(dHeard, 0) << "no heard time for byte " << iNew;
  // Two buffers, and 0.3 s for the keys' way through tmux and the terminal.
  EXPECT_LT(dHeard - dKey, 2 * dBuffer + 0.3) << "buffer " << dBuffer << " s";
}

}  // namespace
