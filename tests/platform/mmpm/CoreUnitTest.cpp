// Pieces of the multimedia core tested directly: G.711, the device list,
// the sample formats, channel maps and volume on the wide formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AudioFormat.h"
#include "ChannelMap.h"
#include "DeviceList.h"
#include "G711.h"
#include "Volume.h"

namespace {

// Calls the multimedia core's conversion, parsing and scaling functions directly, with no stream
// or device opened. The G.711 and volume tests check arithmetic against exact values, while the
// device list, format and channel tests run tables of cases through one loop and name the failing
// row. Parsers and resolvers fill a caller's result and a reason text, and the tests read the
// result only after success and the reason only after a refusal. The tests share no objects, but
// the one for the device setting changes the process environment and has to take the variable out
// again.
TEST(G711, EveryCodeSurvivesDecodeAndEncode) {
  for (int c = 0; c < 256; ++c) {
    uint8_t code = static_cast<uint8_t>(c);
    // Mu-law has two codes for zero, 0xFF and 0x7F, and encoding 0 gives 0xFF. So the decoded
    // values are compared here, not the codes; A-law has no such pair and must give back the code
    // itself.
    EXPECT_EQ(mmpm::MuLawToLinear(mmpm::LinearToMuLaw(mmpm::MuLawToLinear(code))), mmpm::MuLawToLinear(code)) << c;
    EXPECT_EQ(mmpm::LinearToALaw(mmpm::ALawToLinear(code)), code) << c;
  }
  EXPECT_EQ(mmpm::MuLawToLinear(0xFF), 0);
  EXPECT_EQ(mmpm::LinearToMuLaw(0), 0xFF);
  EXPECT_EQ(mmpm::LinearToALaw(0), 0xD5);
  EXPECT_EQ(mmpm::MuLawToLinear(0x00), -32124);
  EXPECT_EQ(mmpm::ALawToLinear(0xAA), 32256);
}

TEST(G711, EncodingIsMonotonic) {
  // Both start below the 16-bit range, so the first comparison holds for whatever the first sample
  // decodes to.
  int lastMu = -40000, lastA = -40000;
  // The counter is an int because an int16_t could not step past 32767 to end the loop. Steps of 7
  // from -32768 reach 32766 last.
  for (int v = -32768; v <= 32767; v += 7) {
    int mu = mmpm::MuLawToLinear(mmpm::LinearToMuLaw(static_cast<int16_t>(v)));
    int a = mmpm::ALawToLinear(mmpm::LinearToALaw(static_cast<int16_t>(v)));
    // Equal is allowed: neighbouring samples often share one code and decode to the same value.
    EXPECT_GE(mu, lastMu);
    EXPECT_GE(a, lastA);
    lastMu = mu;
    lastA = a;
  }
}

// The simulated member is compared only in rows that parse; in refused rows it has no effect.
struct EntryCase {
  const char* entry;
  bool ok;
  bool simulated;
};

TEST(DeviceList, EntriesParse) {
  // The numbers are tried at their edges: recover=3600000 passes and 3600001 does not, 0 is a
  // valid count and negatives are refused. Trailing characters refuse the whole entry, so "3x" is
  // not taken as 3, nor "1e3" as 1.
  const EntryCase cases[] = {
      {"default", true, false},
      {"hw:0", true, false},
      {"plug:file_out", true, false},
      {"sim:", true, true},
      {"sim:play=/tmp/x,capture=sine:440,loop=1,pace=fast", true, true},
      {"sim:capture=counter", true, true},
      {"sim:capture=sine:", false, true},
      {"sim:capture=sine:-3", false, true},
      {"sim:loop=2", false, true},
      {"sim:pace=slow", false, true},
      {"sim:volume=3", false, true},
      {"sim:play", false, true},
      {"sim:fail=0,recover=0,reopen=0", true, true},
      {"sim:fail=12,recover=3600000,reopen=500", true, true},
      {"sim:fail=-1", false, true},
      {"sim:fail=", false, true},
      {"sim:fail=3x", false, true},
      {"sim:recover=3600001", false, true},
      {"sim:reopen=1e3", false, true},
      {"sim:drop=0", true, true},
      {"sim:drop=-5", false, true},
      {"", false, false},
  };
  for (const EntryCase& c : cases) {
    // Fresh for each row, so a reason left by an earlier refusal cannot satisfy the check for a
    // later one.
    mmpm::DeviceChoice choice;
    std::string why;
    EXPECT_EQ(mmpm::ParseDeviceEntry(c.entry, &choice, &why), c.ok) << c.entry;
    if (c.ok) {
      EXPECT_EQ(choice.simulated, c.simulated) << c.entry;
    } else {
      EXPECT_FALSE(why.empty()) << c.entry;
    }
  }
  mmpm::DeviceChoice choice;
  std::string why;
  // A capture value that is neither "counter" nor a "sine:" setting is taken as a file name, here
  // /tmp/in.raw.
  ASSERT_TRUE(mmpm::ParseDeviceEntry("sim:play=/tmp/o.raw,capture=/tmp/in.raw,loop=1,pace=fast", &choice, &why));
  EXPECT_EQ(choice.sim.playFile, "/tmp/o.raw");
  EXPECT_EQ(choice.sim.capture, mmpm::CaptureSource::File);
  EXPECT_EQ(choice.sim.captureFile, "/tmp/in.raw");
  EXPECT_TRUE(choice.sim.loop);
  EXPECT_FALSE(choice.sim.realTime);
  // Settings not given stay at -1, because 0 is itself a valid value for both fail and drop.
  EXPECT_EQ(choice.sim.failAfter, -1);
  EXPECT_EQ(choice.sim.dropMs, -1);
  ASSERT_TRUE(mmpm::ParseDeviceEntry("sim:fail=7,recover=250,reopen=900,drop=400", &choice, &why));
  EXPECT_EQ(choice.sim.failAfter, 7);
  EXPECT_EQ(choice.sim.recoverMs, 250);
  EXPECT_EQ(choice.sim.reopenMs, 900);
  EXPECT_EQ(choice.sim.dropMs, 400);
}

TEST(DeviceList, TheSettingListsDevicesByIndex) {
  // Semicolons separate the entries, since commas already separate the settings inside one. The
  // last argument replaces a value already in the environment.
  setenv("SONILO_AUDIO_DEVICES", "null;sim:pace=fast;hw:1", 1);
  mmpm::DeviceChoice choice;
  std::string why;
  ASSERT_EQ(mmpm::LookupDevice(0, &choice, &why), 0u);
  EXPECT_EQ(choice.alsaName, "null");
  ASSERT_EQ(mmpm::LookupDevice(1, &choice, &why), 0u);
  EXPECT_TRUE(choice.simulated);
  ASSERT_EQ(mmpm::LookupDevice(2, &choice, &why), 0u);
  EXPECT_EQ(choice.alsaName, "hw:1");
  EXPECT_NE(mmpm::LookupDevice(3, &choice, &why), 0u);
  EXPECT_NE(why.find("index 3"), std::string::npos);
  // Without the variable the list has one entry, "default", so index 0 works and index 1 is
  // already out of range.
  unsetenv("SONILO_AUDIO_DEVICES");
  ASSERT_EQ(mmpm::LookupDevice(0, &choice, &why), 0u);
  EXPECT_EQ(choice.alsaName, "default");
  EXPECT_NE(mmpm::LookupDevice(1, &choice, &why), 0u);
}

// fExt decides whether ext is passed at all; kind and name count only when expected is 0.
struct ResolveCase {
  ULONG tag, bits, channels;
  bool fExt;
  MCI_MIX_WAVEEXT ext;
  ULONG expected;
  mmpm::SampleKind kind;
  const char* name;
};

TEST(AudioFormat, TagsWidthsAndExtensionsResolve) {
  using mmpm::SampleKind;
  const ULONG L = sizeof(MCI_MIX_WAVEEXT);
  // With tag 0xFFFE the extension's sub-format decides between integer and float, and without an
  // extension 16 bits resolve to plain S16. 24 used bits in a 32-bit container resolve to S32, but
  // 32 used bits in a 24-bit container are refused. 32 channels are the most accepted.
  const ResolveCase cases[] = {
      {1, 24, 2, false, {}, 0, SampleKind::S24_3, "S24_3LE"},
      {1, 32, 1, false, {}, 0, SampleKind::S32, "S32_LE"},
      {3, 32, 2, false, {}, 0, SampleKind::F32, "FLOAT_LE"},
      {3, 64, 2, false, {}, 0, SampleKind::F64, "FLOAT64_LE"},
      {0xFFFE, 16, 2, false, {}, 0, SampleKind::S16, "S16_LE"},
      {0xFFFE, 32, 6, true, {L, 1, 24, 0x3F}, 0, SampleKind::S32, "S32_LE"},
      {0xFFFE, 32, 2, true, {L, 3, 32, 0x3}, 0, SampleKind::F32, "FLOAT_LE"},
      {0xFFFE, 64, 1, true, {L, 3, 0, 0}, 0, SampleKind::F64, "FLOAT64_LE"},
      {0xFFFE, 24, 32, true, {L, 1, 24, 0}, 0, SampleKind::S24_3, "S24_3LE"},
      {0xFFFE, 16, 2, true, {L, 7, 16, 0}, MCIERR_UNSUPP_FORMAT_TAG, SampleKind::S16, ""},
      {0xFFFE, 16, 2, true, {L, 0, 16, 0}, MCIERR_UNSUPP_FORMAT_TAG, SampleKind::S16, ""},
      {0xFFFE, 24, 2, true, {L, 1, 32, 0}, MCIERR_UNSUPP_BITSPERSAMPLE, SampleKind::S16, ""},
      {0xFFFE, 24, 2, true, {L, 3, 24, 0}, MCIERR_UNSUPP_BITSPERSAMPLE, SampleKind::S16, ""},
      {3, 8, 1, false, {}, MCIERR_UNSUPP_BITSPERSAMPLE, SampleKind::S16, ""},
      {1, 16, 33, false, {}, MCIERR_UNSUPP_CHANNELS, SampleKind::S16, ""},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.bits << " " << c.channels << " " << c.ext.ulSubFormatTag);
    mmpm::AudioFormat f;
    const char* why = nullptr;
    EXPECT_EQ(mmpm::ResolveFormat(c.tag, c.bits, 48000, c.channels, c.fExt ? &c.ext : nullptr, &f, &why),
              c.expected);
    if (c.expected) {
      EXPECT_NE(why, nullptr);
      continue;
    }
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_STREQ(f.KindName(), c.name);
    // Packed 24-bit samples take three bytes, not four: 24 / 8 * 2 is 6 bytes a frame, and 96 with
    // 32 channels.
    EXPECT_EQ(f.FrameBytes(), c.bits / 8 * c.channels);
    // Zero bytes are silence for signed integers and floats alike; no accepted row here is 8-bit.
    EXPECT_EQ(f.SilenceByte(), 0);
    EXPECT_EQ(f.channelMask, c.fExt ? c.ext.ulChannelMask : 0u);
  }
}

TEST(ChannelMap, MaskBitsBecomePositionsInOrder) {
  unsigned a[8];
  mmpm::ChannelPositions(0x3F, 6, a);  // 5.1
  EXPECT_EQ(std::vector<unsigned>(a, a + 6),
            (std::vector<unsigned>{SND_CHMAP_FL, SND_CHMAP_FR, SND_CHMAP_FC, SND_CHMAP_LFE, SND_CHMAP_RL,
                                   SND_CHMAP_RR}));
  // 0x604 has bits 2, 9 and 10 set, read from the lowest up. The fourth channel has no bit left
  // and becomes unknown.
  mmpm::ChannelPositions(0x604, 4, a);  // centre, side left, side right, and one beyond the mask
  EXPECT_EQ(std::vector<unsigned>(a, a + 4),
            (std::vector<unsigned>{SND_CHMAP_FC, SND_CHMAP_SL, SND_CHMAP_SR, SND_CHMAP_UNKNOWN}));
  mmpm::ChannelPositions(0x80000000u, 1, a);  // a bit without a position
  EXPECT_EQ(a[0], unsigned{SND_CHMAP_UNKNOWN});
}

// The file's channel for each of the device's channels, for a device in
// ALSA's default order (FL FR RL RR FC LFE SL SR) or with its own map.
TEST(ChannelMap, SamplesGoToTheDevicesSpeakers) {
  const unsigned kFL = SND_CHMAP_FL, kFR = SND_CHMAP_FR, kFC = SND_CHMAP_FC, kLFE = SND_CHMAP_LFE,
                 kRL = SND_CHMAP_RL, kRR = SND_CHMAP_RR, kSL = SND_CHMAP_SL, kSR = SND_CHMAP_SR;
  struct Case {
    const char* name;
    ULONG mask;
    ULONG channels;
    std::vector<unsigned> device;  // empty: ALSA's default order
    // False means the samples can stay in file order; from is then not compared.
    bool moved;
    std::vector<int> from;
  };
  // For 5.1 the file holds FL FR FC LFE RL RR and the default device wants FL FR RL RR FC LFE.
  // Device channel 2 is RL, the file's channel 4, which leads to {0, 1, 4, 5, 2, 3}. Where a
  // speaker has no counterpart, as with side channels on rear speakers, nothing is moved.
  const Case cases[] = {
      {"5.1", 0x3F, 6, {}, true, {0, 1, 4, 5, 2, 3}},
      {"5.1 without a mask", 0, 6, {}, true, {0, 1, 4, 5, 2, 3}},
      {"7.1", 0x63F, 8, {}, true, {0, 1, 4, 5, 2, 3, 6, 7}},
      {"7.1 without a mask", 0, 8, {}, true, {0, 1, 4, 5, 2, 3, 6, 7}},
      {"quad: the same order", 0x33, 4, {}, false, {}},
      {"5.0", 0x37, 5, {}, true, {0, 1, 3, 4, 2}},
      {"5.1 side, a device that has rear speakers only", 0x60F, 6, {}, false, {}},
      {"5.1 on a device in WAVE order", 0x3F, 6, {kFL, kFR, kFC, kLFE, kRL, kRR}, false, {}},
      {"5.1 on a device with its own order", 0x3F, 6, {kFC, kFL, kFR, kRL, kRR, kLFE}, true, {2, 0, 1, 4, 5, 3}},
      {"7.1 on a device with side first", 0x63F, 8, {kFL, kFR, kSL, kSR, kFC, kLFE, kRL, kRR}, true,
       {0, 1, 6, 7, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ULONG channels = c.channels;
    unsigned device[8];
    if (c.device.empty()) {
      ASSERT_TRUE(mmpm::AlsaDefaultPositions(channels, device));
    } else {
      std::copy(c.device.begin(), c.device.end(), device);
    }
    unsigned char from[8] = {};
    ASSERT_EQ(mmpm::ChannelOrder(c.mask, channels, device, from), c.moved);
    if (c.moved) {
      EXPECT_EQ(std::vector<int>(from, from + channels), c.from);
    }
  }
  unsigned device[3];
  EXPECT_FALSE(mmpm::AlsaDefaultPositions(3, device));  // no default order for three
}

// Copies the samples' memory as it is, so results are compared bit for bit. T must be trivially
// copyable for memcpy.
template <class T>
std::vector<uint8_t> BytesOf(const std::vector<T>& v) {
  std::vector<uint8_t> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

TEST(VolumeWide, IntegerAndFloatSamplesScale) {
  mmpm::VolumeScaler scaler;
  // 32-bit: 64-bit products, no overflow at full scale.
  std::vector<int32_t> v32 = {0, 2147483647, -2147483647 - 1, 1000, -1001};
  std::vector<uint8_t> b = BytesOf(v32);
  // Source and target are the same buffer, so scaling in place has to work.
  scaler.Apply(mmpm::SampleKind::S32, 50, b.data(), b.data(), b.size());
  // Halves are cut towards zero: -1001 * 50 / 100 is -500.5 and gives -500, where a rounding down
  // would give -501.
  EXPECT_EQ(b, BytesOf(std::vector<int32_t>{0, 1073741823, -1073741824, 500, -500}));
  // Floats by the factor.
  std::vector<float> vf = {1.0f, -0.5f, 0.25f};
  b = BytesOf(vf);
  scaler.Apply(mmpm::SampleKind::F32, 50, b.data(), b.data(), b.size());
  // Comparing bytes is possible because these samples and their halves are exact in binary.
  EXPECT_EQ(b, BytesOf(std::vector<float>{0.5f, -0.25f, 0.125f}));
  std::vector<double> vd = {-1.0, 0.5};
  b = BytesOf(vd);
  scaler.Apply(mmpm::SampleKind::F64, 25, b.data(), b.data(), b.size());
  EXPECT_EQ(b, BytesOf(std::vector<double>{-0.25, 0.125}));
  // Packed 24-bit, with a partial sample at the end copied.
  std::vector<uint8_t> in = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x10, 0x00, 0x00, 0xAB};
  std::vector<uint8_t> out(in.size());
  // Ten bytes are three samples and one left over. 00 00 80 is -8388608; its half, -4194304, is 00
  // 00 C0, so the sign must be carried into the top byte.
  scaler.Apply(mmpm::SampleKind::S24_3, 50, in.data(), out.data(), in.size());
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0x3F, 0x00, 0x00, 0xC0, 0x08, 0x00, 0x00, 0xAB}));
  // 100 percent is byte exact.
  scaler.Apply(mmpm::SampleKind::S24_3, 100, in.data(), out.data(), in.size());
  EXPECT_EQ(out, in);
}

}  // namespace
