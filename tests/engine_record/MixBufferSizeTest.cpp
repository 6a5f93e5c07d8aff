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
  };
  for (const SizeCase& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.ulRate << " Hz " << c.ulBits << " bit " << c.ulChannels);
    EXPECT_EQ(MixBufferSize(c.ulRate, c.ulBits, c.ulChannels), c.ulExpected);
  }
}

}  // namespace
