// Pieces of the multimedia core tested directly: G.711, the device list.
#include <gtest/gtest.h>

#include "DeviceList.h"
#include "G711.h"

namespace {

TEST(G711, EveryCodeSurvivesDecodeAndEncode) {
  for (int c = 0; c < 256; ++c) {
    uint8_t code = static_cast<uint8_t>(c);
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
  int lastMu = -40000, lastA = -40000;
  for (int v = -32768; v <= 32767; v += 7) {
    int mu = mmpm::MuLawToLinear(mmpm::LinearToMuLaw(static_cast<int16_t>(v)));
    int a = mmpm::ALawToLinear(mmpm::LinearToALaw(static_cast<int16_t>(v)));
    EXPECT_GE(mu, lastMu);
    EXPECT_GE(a, lastA);
    lastMu = mu;
    lastA = a;
  }
}

struct EntryCase {
  const char* entry;
  bool ok;
  bool simulated;
};

TEST(DeviceList, EntriesParse) {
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
      {"", false, false},
  };
  for (const EntryCase& c : cases) {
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
  ASSERT_TRUE(mmpm::ParseDeviceEntry("sim:play=/tmp/o.raw,capture=/tmp/in.raw,loop=1,pace=fast", &choice, &why));
  EXPECT_EQ(choice.sim.playFile, "/tmp/o.raw");
  EXPECT_EQ(choice.sim.capture, mmpm::CaptureSource::File);
  EXPECT_EQ(choice.sim.captureFile, "/tmp/in.raw");
  EXPECT_TRUE(choice.sim.loop);
  EXPECT_FALSE(choice.sim.realTime);
  EXPECT_EQ(choice.sim.failAfter, -1);
  ASSERT_TRUE(mmpm::ParseDeviceEntry("sim:fail=7,recover=250,reopen=900", &choice, &why));
  EXPECT_EQ(choice.sim.failAfter, 7);
  EXPECT_EQ(choice.sim.recoverMs, 250);
  EXPECT_EQ(choice.sim.reopenMs, 900);
}

TEST(DeviceList, TheSettingListsDevicesByIndex) {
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
  unsetenv("SONILO_AUDIO_DEVICES");
  ASSERT_EQ(mmpm::LookupDevice(0, &choice, &why), 0u);
  EXPECT_EQ(choice.alsaName, "default");
  EXPECT_NE(mmpm::LookupDevice(1, &choice, &why), 0u);
}

}  // namespace
