// Volume and gain applied by the module to the samples of every device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "G711.h"
#include "MmpmModules.h"

namespace {

// Plays or records known samples through a simulated device backed by a raw file, then compares
// what arrives with integer arithmetic on the input. Playback tests share PlayAt, which sets the
// level after opening and before starting, and reads the file only after closing. Samples and
// Bytes convert between 16-bit values and the little-endian bytes that streams and files carry.
// The recording test sets up its own input file and stream.
class Volume : public testing::Test {
 protected:
  void SetUp() override {
    SetTrace("");
    file_ = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
  }
  void TearDown() override { std::remove(file_.c_str()); }

  // Plays `data` once at `volume` percent; returns what the device got and
  // checks that the caller's buffers still hold the original bytes.
  std::vector<uint8_t> PlayAt(ULONG volume, const std::vector<uint8_t>& data, StreamFormat format) {
    SetDevices("sim:pace=fast,play=" + file_);
    TestStream s(0, true, format, 2, static_cast<ULONG>(data.size()));
    bool given = false;
    bool untouched = true;
    // Hands out the data on the first call and nothing afterwards, so the second buffer adds no
    // bytes and the device's file can be compared with the input in full.
    s.fill = [&](uint8_t* p, ULONG) {
      if (given) return 0u;
      given = true;
      std::copy(data.begin(), data.end(), p);
      return static_cast<ULONG>(data.size());
    };
    s.onEvent = [&](const StreamEvent& e) {
      if (e.length == data.size())
        untouched = untouched && std::equal(data.begin(), data.end(), static_cast<uint8_t*>(s.buffers[0].pBuffer));
    };
    EXPECT_EQ(s.Open(), 0u);
    MCI_SET_PARMS set = {};
    set.ulLevel = volume;
    EXPECT_EQ(s.Command(MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME, &set), 0u);
    EXPECT_EQ(s.Start(), 0u);
    EXPECT_TRUE(s.WaitDone(5000));
    EXPECT_EQ(s.Close(), 0u);
    EXPECT_TRUE(untouched) << "the play buffer was changed";
    return ReadFile(file_);
  }
  std::string file_;
};

std::vector<int16_t> Samples(const std::vector<uint8_t>& b) {
  std::vector<int16_t> s(b.size() / 2);
  // Low byte first: 39 30 becomes 0x3039 = 12345, and FF FF becomes 65535, which the cast turns
  // into -1. An odd last byte is left out.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return s;
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& s) {
  std::vector<uint8_t> b;
  for (int16_t v : s) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

TEST_F(Volume, HalfVolumeHalvesSixteenBitSamples) {
  // Odd negative values tell division from a shift: -7 / 2 is -3 and -1 / 2 is 0, where an
  // arithmetic shift would give -4 and -1.
  std::vector<int16_t> in = {0, 1, -1, 2, -2, 1000, -1000, 32767, -32768, 12345, -12345, 3, 7, -7};
  std::vector<int16_t> out = Samples(PlayAt(50, Bytes(in), {MCI_WAVE_FORMAT_PCM, 16, 8000, 2}));
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], in[i] / 2) << in[i];
}

TEST_F(Volume, FullVolumeIsByteExactAndZeroIsSilence) {
  std::vector<uint8_t> in;
  for (int i = 0; i < 1024; ++i) in.push_back(static_cast<uint8_t>(i * 31));
  EXPECT_EQ(PlayAt(100, in, {MCI_WAVE_FORMAT_PCM, 16, 8000, 2}), in);
  std::vector<uint8_t> silent = PlayAt(0, in, {MCI_WAVE_FORMAT_PCM, 16, 8000, 2});
  EXPECT_EQ(silent, std::vector<uint8_t>(in.size(), 0));
  // 8-bit PCM is unsigned with its midpoint at 0x80, so silence is that byte and not zero.
  std::vector<uint8_t> u8 = PlayAt(0, in, {MCI_WAVE_FORMAT_PCM, 8, 8000, 1});
  EXPECT_EQ(u8, std::vector<uint8_t>(in.size(), 0x80));
}

TEST_F(Volume, EightBitAndCompandedSamplesScaleThroughTheirLinearValues) {
  std::vector<uint8_t> codes;
  for (int c = 0; c < 256; ++c) codes.push_back(static_cast<uint8_t>(c));
  std::vector<uint8_t> u8 = PlayAt(50, codes, {MCI_WAVE_FORMAT_PCM, 8, 8000, 1});
  // Scaling is about the midpoint 128: code 0 stands for -128, halves to -64 and is expected as
  // 64, while 127 stands for -1 and goes to 128.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(u8[c] - 128, (c - 128) / 2) << c;
  struct Law {
    ULONG tag;
    int16_t (*decode)(uint8_t);
  };
  for (Law law : {Law{MCI_WAVE_FORMAT_MULAW, mmpm::MuLawToLinear}, Law{MCI_WAVE_FORMAT_ALAW, mmpm::ALawToLinear}}) {
    std::vector<uint8_t> out = PlayAt(50, codes, {law.tag, 8, 8000, 1});
    ASSERT_EQ(out.size(), 256u);
    for (int c = 0; c < 256; ++c) {
      int want = law.decode(static_cast<uint8_t>(c)) / 2;
      int got = law.decode(out[c]);
      // within one quantisation step of the target's segment
      EXPECT_LE(std::abs(got - want), std::abs(want) / 16 + 16) << "tag " << law.tag << " code " << c;
    }
  }
}

TEST_F(Volume, GainScalesRecordedSamples) {
  std::vector<int16_t> in;
  for (int i = 0; i < 512; ++i) in.push_back(static_cast<int16_t>((i - 256) * 97));
  std::string input = file_ + ".in";
  WriteFile(input, Bytes(in));
  SetDevices("sim:pace=fast,capture=" + input);
  TestStream s(0, false, {MCI_WAVE_FORMAT_PCM, 16, 8000, 1}, 2, 256);
  std::vector<uint8_t> recorded;
  s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
  // Four buffers of 256 bytes take in exactly the 1024 bytes of the 512 input samples.
  s.records = 4;
  ASSERT_EQ(s.Open(), 0u);
  MCI_SET_PARMS set = {};
  set.ulLevel = 25;
  ASSERT_EQ(s.Command(MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_AMP_SET_GAIN, &set), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  EXPECT_EQ(s.Close(), 0u);
  std::vector<int16_t> out = Samples(recorded);
  ASSERT_EQ(out.size(), in.size());
  // The product is an int: 24735 * 25 is 618375, too big for 16 bits until the division brings it
  // down to 6183.
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], in[i] * 25 / 100) << i;
  std::remove(input.c_str());
}

}  // namespace
