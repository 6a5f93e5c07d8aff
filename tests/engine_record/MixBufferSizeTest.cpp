// The mixer buffer size rule.
#include <gtest/gtest.h>

#include "MixBufferSize.h"

namespace {

struct SizeCase {
  ULONG ulRate, ulBits, ulChannels, ulExpected;
};

TEST(MixBufferSize, FollowsTheFiftyMillisecondRule) {
  const SizeCase aCases[] = {
      {44100, 16, 2, 8192},  // 8820 -> 8704 -> 8192
      {22050, 16, 1, 2048},  // 2204 -> 2048
      {8000, 8, 1, 256},     // 400 -> 0 -> 256
      {48000, 16, 2, 8192},  // 9600 -> 9216 -> 8192
      {32000, 16, 1, 2048},  // 3200 -> 3072 -> 2048
      {22050, 8, 1, 1024},   // 1102 -> 1024
      {11025, 16, 1, 1024},  // 1102 -> 1024
      {8000, 16, 2, 1024},   // 1600 -> 1536 -> 1024
      {10240, 8, 1, 256},    // 512 -> 512 -> 0 (multiple of 1024) -> 256
      {96000, 16, 2, 16384}, // 19200 -> 18944 -> 16384
      {0, 16, 2, 256},
      // whole frames: 50 ms rounded as above, then down to a multiple of the frame
      {48000, 16, 6, 28668},  // 28800 -> 28672 -> 28668 (2389 frames of 12 bytes)
      {96000, 16, 3, 28668},  // 28800 -> 28672 -> 28668 (4778 frames of 6 bytes)
      {48000, 16, 7, 32760},  // 33600 -> 33280 -> 32768 -> 32760 (2340 frames of 14)
      {8000, 8, 3, 1023},     // 1200 -> 1024 -> 1023 (341 frames of 3 bytes)
      {8000, 16, 3, 2046},    // 2400 -> 2048 -> 2046
      {192000, 16, 8, 151552},
      {4000, 8, 3, 255},      // 600 -> 512 -> 0 -> 256 -> 255
      // Frames that do not divide the size: rounded down to whole frames.
      {44100, 24, 1, 4095},    // 6615 -> 6144 -> 4096 -> 1365 frames of 3 bytes
      {44100, 24, 2, 12288},   // 13230 -> 12800 -> 12288 = 2048 frames of 6
      {44100, 24, 3, 16380},   // 19845 -> 19456 -> 16384 -> 1820 frames of 9
      {48000, 32, 6, 57336},   // 57600 -> 57344 -> 2389 frames of 24
      {8000, 24, 1, 1023},     // 1200 -> 1024 -> 341 frames of 3
      {1000, 32, 32, 4096},    // 6400 -> 6144 -> 4096 = 32 frames of 128
  };
  for (const SizeCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ulRate << " Hz " << c.ulBits << " bit " << c.ulChannels);
    EXPECT_EQ(MixBufferSize(c.ulRate, c.ulBits, c.ulChannels), c.ulExpected);
  }
}

}  // namespace

// Large frames stay whole; sizes that do not fit a
// mixer buffer give 0 instead of wrapping in 32 bits.
TEST(MixBufferSize, HostileFormatsGiveZero) {
  const SizeCase aCases[] = {
      {1000, 8, 300, 12000},                // 15000 -> 12288 -> 12000 (40 frames)
      {0xFFFFFFFFu, 16, 8, 0},              // 3.4 GB of 50 ms, 32 bits would wrap
      {0xFFFFFFFFu, 32760, 65535, 0},       // the largest header values
      {1000, 65528, 65535, 0},              // a frame of 500 MB
      {384000, 32, 8, 614400},              // the largest format a device plays
  };
  for (const SizeCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ulRate << " Hz " << c.ulBits << " bit " << c.ulChannels);
    EXPECT_EQ(MixBufferSize(c.ulRate, c.ulBits, c.ulChannels), c.ulExpected);
  }
}

// Formats of the range that plays (up to 32 channels, 64 bits, 384000 Hz)
// whose 50 ms exceed 1 MiB get 1 MiB in whole frames; beyond that range
// such a size is refused.
TEST(MixBufferSize, WideFormatsOfThePlayingRangeGetAShorterBuffer) {
  const SizeCase aCases[] = {
      {384000, 64, 8, 1048576},   // 1228800 bytes of 50 ms: 42.7 ms
      {176400, 32, 32, 1048576},  // 1128960: 46.4 ms
      {384000, 64, 32, 1048576},  // 4915200: 10.7 ms
      {384000, 24, 32, 1048512},  // frames of 96 bytes
      {352800, 64, 12, 1048512},  // frames of 96 bytes
      {384001, 64, 8, 0},         // above the rates that play
      {384000, 64, 33, 0},        // more channels than play
      {384000, 128, 4, 0},        // wider samples than play
  };
  for (const SizeCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ulRate << " Hz " << c.ulBits << " bit " << c.ulChannels);
    EXPECT_EQ(MixBufferSize(c.ulRate, c.ulBits, c.ulChannels), c.ulExpected);
  }
}

TEST(MixBufferSize, WholeFramesRoundsDownToAtLeastOneFrame) {
  EXPECT_EQ(WholeFrames(400, 6), 396u);
  EXPECT_EQ(WholeFrames(400, 4), 400u);
  EXPECT_EQ(WholeFrames(400, 512), 512u);
  EXPECT_EQ(WholeFrames(400, 0), 400u);
}
