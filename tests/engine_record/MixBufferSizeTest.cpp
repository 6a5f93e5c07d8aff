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
      // Frames that do not divide the size: rounded down to whole frames.
      {44100, 24, 1, 4095},    // 6615 -> 6144 -> 4096 -> 1365 frames of 3 bytes
      {44100, 24, 2, 12288},   // 13230 -> 12800 -> 12288 = 2048 frames of 6
      {44100, 24, 3, 16380},   // 19845 -> 19456 -> 16384 -> 1820 frames of 9
      {48000, 32, 6, 57336},   // 57600 -> 57344 -> 2389 frames of 24
      {8000, 24, 1, 1023},     // 1200 -> 1024 -> 341 frames of 3
      {1000, 32, 32, 4096},    // 6400 -> 6144 -> 4096 = 32 frames of 128
      {8000, 8, 3, 1023},      // 1200 -> 1024 -> 341 frames of 3
  };
  for (const SizeCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ulRate << " Hz " << c.ulBits << " bit " << c.ulChannels);
    EXPECT_EQ(MixBufferSize(c.ulRate, c.ulBits, c.ulChannels), c.ulExpected);
  }
}

}  // namespace
