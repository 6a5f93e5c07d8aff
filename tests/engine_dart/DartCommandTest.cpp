// The commands that the device wrapper sends: messages, flags and the
// values of their parameter blocks, as the module receives them.
#include <algorithm>

#include "DartFixture.h"

namespace {

// One command as the module should receive it. What ulValue holds depends on the message: for
// MCI_BUFFER the number of buffers, for MCI_SET the level, for MCI_STATUS the item asked for.
struct Expected {
  USHORT usMessage;
  ULONG ulFlags;
  ULONG ulValue;
};

// Compares the whole log, so a command that is extra, absent or out of order fails the test. The
// size check comes first because the loop indexes both lists; its ASSERT leaves only this helper,
// and the calling test goes on.
void ExpectCalls(const std::vector<Expected>& expected) {
  std::vector<ProxyCall> calls = ProxyLog();
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].usMessage, expected[i].usMessage);
    EXPECT_EQ(calls[i].ulFlags, expected[i].ulFlags);
    EXPECT_EQ(calls[i].ulValue, expected[i].ulValue);
    EXPECT_EQ(calls[i].ulResult, 0u);
  }
}

TEST_F(DartTest, OpenForPlayingSendsTheTableAndPreparesTheBuffers) {
  SetDevices("sim;sim:pace=fast");
  TestDart d(3);
  d.Open(1, 1, 4096, 8, 22050, MCI_WAVE_FORMAT_PCM, 1, 0);
  ExpectCalls({{MCI_OPEN, 0x3002, (1u << 16) | 9},
               {MCI_ACQUIREDEVICE, 0x200, 0},
               {MCI_MIXSETUP, 0x10002, 0},
               {MCI_BUFFER, 0x40002, 3}});
  EXPECT_NE(d.usDeviceID, 0u);
  EXPECT_EQ(d.fStarted, 1u);
  EXPECT_EQ(d.fPlay, 1u);
  // Playing selects no connector; an open for recording counts one.
  EXPECT_EQ(d.ConnectCount(), 0u);
  EXPECT_EQ(d.MixSetupParms.ulFormatMode, 4u);
  EXPECT_EQ(d.MixSetupParms.ulDeviceType, 7u);
  EXPECT_EQ(d.MixSetupParms.ulBitsPerSample, 8u);
  EXPECT_EQ(d.MixSetupParms.ulSamplesPerSec, 22050u);
  EXPECT_EQ(d.MixSetupParms.ulChannels, 1u);
  EXPECT_EQ(d.MixSetupParms.ulBufferSize, 4096u);
  EXPECT_EQ(d.MixSetupParms.pmixEvent, &CDart::MixPlayHandler);
  EXPECT_NE(d.MixSetupParms.pmixWrite, nullptr);
  EXPECT_EQ(d.BufferParms.ulNumBuffers, 3u);
  EXPECT_EQ(d.BufferParms.ulBufferSize, 4096u);
  EXPECT_EQ(d.BufferParms.pBufList, d.pMixBuffers);
  for (ULONG i = 0; i < 3; ++i) {
    const MCI_MIX_BUFFER& b = d.pMixBuffers[i];
    // pmixEvent is a plain function pointer without an object, so each buffer carries the address
    // of its CDart.
    EXPECT_EQ(b.ulUserParm, reinterpret_cast<ULONG_PTR>(&d));
    ASSERT_NE(b.pBuffer, nullptr);
    const BYTE* pb = static_cast<const BYTE*>(b.pBuffer);
    // 0x80 is the midpoint of unsigned 8-bit samples, that is silence; a zeroed buffer would sit
    // at the lowest level instead.
    EXPECT_EQ(std::count(pb, pb + 4096, 0x80), 4096);
  }
}

// The top bit marks a connector number as literal and must be gone from the command: 0x80000000 |
// MCI_MICROPHONE_CONNECTOR is sent as MCI_MICROPHONE_CONNECTOR.
TEST_F(DartTest, OpenForRecordingSelectsTheConnectorWithoutItsLiteralMark) {
  struct Case {
    ULONG ulConnector, ulSent;
  } cases[] = {{MCI_LINE_IN_CONNECTOR, MCI_LINE_IN_CONNECTOR},
               {0x80000000u | MCI_MICROPHONE_CONNECTOR, MCI_MICROPHONE_CONNECTOR},
               {MCI_AUDIO_IN_CONNECTOR, MCI_AUDIO_IN_CONNECTOR}};
  SetDevices("sim:capture=silence");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ulConnector);
    // Drops what the previous pass logged, as ExpectCalls counts every entry.
    ProxyClear();
    TestDart d(2);
    OpenRecord(d, 2048, c.ulConnector);
    ExpectCalls({{MCI_OPEN, 0x3002, 9},
                 {MCI_ACQUIREDEVICE, 0x200, 0},
                 {MCI_MIXSETUP, 0x10002, 0},
                 {MCI_BUFFER, 0x40002, 2},
                 {MCI_CONNECTOR, 0x902, c.ulSent}});
    EXPECT_EQ(d.ConnectCount(), 1u);
    EXPECT_EQ(d.fPlay, 0u);
    EXPECT_EQ(d.MixSetupParms.ulFormatMode, 14u);
    EXPECT_EQ(d.MixSetupParms.pmixEvent, &CDart::MixRecordHandler);
  }
}

// SetVolume and GetVolume serve both directions: the way the device was opened decides whether
// they address the volume or the gain.
TEST_F(DartTest, VolumeAndGainGoToTheirOwnItems) {
  struct Case {
    bool fPlaying;
    ULONG ulSetFlags, ulItem;
  } cases[] = {{true, 0x81002, MCI_STATUS_VOLUME}, {false, 0x1001002, MCI_AMP_STATUS_GAIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fPlaying ? "volume" : "gain");
    SetDevices("sim:pace=fast");
    TestDart d(2);
    if (c.fPlaying)
      OpenPlay(d, 2048);
    else
      OpenRecord(d, 2048);
    ProxyClear();
    d.SetVolume(40);
    EXPECT_EQ(d.GetVolume(), 40u);
    d.SetVolume(100);
    EXPECT_EQ(d.GetVolume(), 100u);
    // The log shows only which item a query asked for; the level that came back is checked by the
    // GetVolume calls above.
    ExpectCalls({{MCI_SET, c.ulSetFlags, 40},
                 {MCI_STATUS, 0x102, c.ulItem},
                 {MCI_SET, c.ulSetFlags, 100},
                 {MCI_STATUS, 0x102, c.ulItem}});
  }
}

TEST_F(DartTest, MasterVolumeIsSetAndQueriedDirectly) {
  SetDevices("sim:pace=fast");
  TestDart d(2);
  OpenPlay(d, 2048);
  ProxyClear();
  d.SetMasterVolume(42);
  EXPECT_EQ(d.GetMasterVolume(), 42u);
  // A second, different level shows that the query follows the last setting.
  d.SetMasterVolume(7);
  EXPECT_EQ(d.GetMasterVolume(), 7u);
  ExpectCalls({{MCI_MASTERAUDIO, 0x1002, 42},
               {MCI_MASTERAUDIO, 0x9002, 0},
               {MCI_MASTERAUDIO, 0x1002, 7},
               {MCI_MASTERAUDIO, 0x9002, 0}});
}

TEST_F(DartTest, SetVolumeWithoutADeviceSendsNothingAndGetVolumeThrows) {
  TestDart d(2);
  d.SetVolume(50);
  EXPECT_TRUE(ProxyLog().empty());
  try {
    d.GetVolume();
    ADD_FAILURE() << "GetVolume without a device did not throw";
  } catch (const CString& s) {
    // rfind from position 0 matches only at the start, so the text after the prefix is left open.
    EXPECT_EQ(std::string(s.Text()).rfind("MCI_STATUS:\nError ", 0), 0u) << s.Text();
  }
}

TEST_F(DartTest, ASecondOpenClosesTheFirstDevice) {
  SetDevices("sim:pace=fast");
  TestDart d(2);
  OpenPlay(d, 2048);
  // Kept before the second open, since the field then belongs to the new device.
  USHORT usFirst = d.usDeviceID;
  ProxyClear();
  OpenPlay(d, 4096);
  std::vector<ProxyCall> calls = ProxyLog();
  // The second open's own commands follow these three, so only the start of the log is compared.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].usMessage, MCI_STOP);
  EXPECT_EQ(calls[1].usMessage, MCI_BUFFER);
  EXPECT_EQ(calls[2].usMessage, MCI_CLOSE);
  EXPECT_EQ(calls[2].usDeviceID, usFirst);
  EXPECT_EQ(d.fStarted, 1u);
  EXPECT_EQ(d.BufferParms.ulBufferSize, 4096u);
}

}  // namespace
