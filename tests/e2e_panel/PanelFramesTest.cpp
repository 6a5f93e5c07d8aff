// Whole frames through the play keys: a 6-channel 48 kHz file (mixer
// buffers of 2389 frames) plays in a terminal to the simulated device at
// its real pace while the keys release the start pause, turn the
// direction, change speed and mode. Every frame the device gets is either
// silence or a frame whose samples sit in their own channels. (ALSA's file
// plugin takes the buffers faster than keys can follow; it gets the same
// buffers of the play path.)
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

const uint32_t kRate = 48000;
const uint32_t kChannels = 6;
const uint32_t kFrameBytes = 2 * kChannels;
const uint32_t kFrames = kRate * 30;

void Put32(std::ofstream& f, uint32_t ul) {
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>(ul >> (8 * i)));
}
void Put16(std::ofstream& f, uint16_t us) {
  f.put(static_cast<char>(us));
  f.put(static_cast<char>(us >> 8));
}

// Sample c of frame i: 1000 + 4096 x c plus a slow ramp below 3000, so the
// channel of every sample shows, also after interpolation.
int16_t Sample(uint32_t c, uint32_t i) { return static_cast<int16_t>(1000 + 4096 * c + i % 3000); }

void WriteBands(const std::string& strPath) {
  std::ofstream f(strPath, std::ios::binary);
  f.write("RIFF", 4);
  Put32(f, kFrames * kFrameBytes + 36);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, kChannels);
  Put32(f, kRate);
  Put32(f, kRate * kFrameBytes);
  Put16(f, kFrameBytes);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, kFrames * kFrameBytes);
  std::vector<char> frame(kFrameBytes);
  for (uint32_t i = 0; i < kFrames; ++i) {
    for (uint32_t c = 0; c < kChannels; ++c) {
      uint16_t us = static_cast<uint16_t>(Sample(c, i));
      frame[2 * c] = static_cast<char>(us);
      frame[2 * c + 1] = static_cast<char>(us >> 8);
    }
    f.write(frame.data(), kFrameBytes);
  }
}

struct Frames {
  size_t cOwn = 0, cSilent = 0, cForeign = 0;
};

Frames CountFrames(const std::string& s) {
  Frames n;
  for (size_t ib = 0; ib + kFrameBytes <= s.size(); ib += kFrameBytes) {
    bool fSilent = true, fOwn = true;
    for (uint32_t c = 0; c < kChannels; ++c) {
      int16_t v = static_cast<int16_t>(uint8_t(s[ib + 2 * c]) | uint8_t(s[ib + 2 * c + 1]) << 8);
      fSilent = fSilent && v == 0;
      fOwn = fOwn && v >= int16_t(1000 + 4096 * c) && v < int16_t(1000 + 4096 * c + 3000);
    }
    (fSilent ? n.cSilent : fOwn ? n.cOwn : n.cForeign)++;
  }
  return n;
}

std::string Screen(PanelPane& pane) {
  std::string s;
  for (const std::string& r : pane.Rows()) s += r + "\n";
  return s;
}

}  // namespace

TEST(PanelFrames, KeysNeverMoveAChannel) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  PanelPane pane;
  WriteBands(pane.Dir() + "/six.wav");
  const std::string strOut = pane.Dir() + "/out.raw";
  pane.Start("/p six.wav", "sim:play=" + strOut);
  ASSERT_TRUE(pane.WaitFor("x1.000 real")) << pane.Dir();
  SleepMs(300);
  const char* const aSteps[] = {" ", "B", "M", "b", "M"};
  for (const char* psz : aSteps) {  // unpause, backward, block, forward, real
    pane.Literal(psz);
    SleepMs(250);
  }
  for (const char* psz : {"C-]", "B", "M", "b", "M"}) {  // x2 in both modes and directions
    pane.Keys(psz);
    SleepMs(250);
  }
  pane.Keys("C-_");  // x1
  SleepMs(100);
  pane.Keys("C-_");  // x0: silence
  SleepMs(100);
  for (const char* pszSpeed : {"x0.100", "x0.200", "x0.300", "x0.400", "x0.500"}) {
    pane.Literal(std::string(100, '+'));  // in steps the terminal keeps up with
    ASSERT_TRUE(pane.WaitFor(std::string(pszSpeed) + " real", 10000)) << Screen(pane);
  }
  for (const char* psz : {"B", "M", "b", "M"}) {
    pane.Literal(psz);
    SleepMs(250);
  }
  pane.Keys("Escape");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }));
  EXPECT_EQ(pane.ExitCode(), 27);

  std::ifstream in(strOut, std::ios::binary);
  std::string strPlayed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Frames n = CountFrames(strPlayed);
  EXPECT_EQ(n.cForeign, 0u) << n.cOwn << " own, " << n.cSilent << " silent";
  EXPECT_GT(n.cOwn, kRate);  // more than a second of the file was played
  EXPECT_EQ(strPlayed.size() % kFrameBytes, 0u);
}
