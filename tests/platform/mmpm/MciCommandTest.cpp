// mciSendCommand's messages, flags and blocks, its error codes and texts,
// volume, gain and master volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MmpmModules.h"

namespace {

// Sends commands through the device manager's entry points to simulated devices and checks the
// return codes, the texts behind them and the values handed back. Most tests open a TestStream,
// which leaves a device set up with its buffers, and then send single commands or call its read
// and write entries; two tests send the open command themselves. An error code is compared by its
// low 16 bits only, while the whole value goes to the text lookup, which can then name the index,
// level or path involved. The fixture sets the device list before each test, and some tests
// replace it before they open.
ULONG Low(ULONG rc) { return rc & 0xFFFF; }

class MciCommand : public testing::Test {
 protected:
  void SetUp() override {
    SetTrace("");
    // Index 0 is used for playback and index 1, with a counter as its source, for the connector
    // tests. The list is set again for each test, so one that replaces it does not affect the
    // next.
    SetDevices("sim:pace=fast;sim:pace=fast,capture=counter");
  }
  const Mdm& mdm = Mdm::Get();
};

TEST_F(MciCommand, DeviceIndexOutOfRangeFailsOnOpenWithAClearText) {
  // The arguments are the device index, true for playback, the format, the number of buffers and
  // their size in bytes. The list has indexes 0 and 1 only.
  TestStream s(7, true, {}, 2, 512);
  ULONG rc = s.Open();
  EXPECT_EQ(Low(rc), static_cast<ULONG>(MCIERR_INVALID_DEVICE_NAME));
  std::string text = mdm.Text(rc);
  EXPECT_NE(text.find("index 7"), std::string::npos) << text;
  EXPECT_NE(text.find("2 devices"), std::string::npos) << text;
}

TEST_F(MciCommand, ErrorTextIsCutSafelyToTheBuffer) {
  TestStream s(7, true, {}, 2, 512);
  ULONG rc = s.Open();
  ASSERT_NE(Low(rc), 0u);
  char buf[16];
  // The filler shows how far the call writes: with a length of 10, nine characters and the
  // terminator may change and the last six bytes must still be '#'.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(mdm.error(rc, buf, 10), 0u);
  EXPECT_EQ(std::strlen(buf), 9u);
  EXPECT_EQ(std::string(buf), mdm.Text(rc).substr(0, 9));
  for (size_t i = 10; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << "written past the length at " << i;
  // A length of 0 leaves no room even for the terminator, so it is an error, as is a null buffer.
  EXPECT_NE(Low(mdm.error(rc, buf, 0)), 0u);
  EXPECT_NE(Low(mdm.error(rc, nullptr, 10)), 0u);
}

TEST_F(MciCommand, EveryErrorCodeHasItsOwnText) {
  const ULONG codes[] = {MCIERR_INVALID_DEVICE_ID, MCIERR_UNRECOGNIZED_COMMAND, MCIERR_HARDWARE,
                         MCIERR_INVALID_DEVICE_NAME, MCIERR_OUT_OF_MEMORY, MCIERR_DEVICE_OPEN,
                         MCIERR_MISSING_PARAMETER, MCIERR_UNSUPPORTED_FUNCTION, MCIERR_FILE_NOT_FOUND,
                         MCIERR_OUTOFRANGE, MCIERR_FLAGS_NOT_COMPATIBLE, MCIERR_UNSUPPORTED_FLAG,
                         MCIERR_INVALID_BUFFER, MCIERR_INVALID_ITEM_FLAG, MCIERR_INVALID_CONNECTOR_TYPE,
                         MCIERR_INVALID_MODE, MCIERR_UNSUPP_FORMAT_TAG, MCIERR_UNSUPP_BITSPERSAMPLE,
                         MCIERR_UNSUPP_SAMPLESPERSEC, MCIERR_UNSUPP_CHANNELS, MCIERR_SEQUENCE,
                         MCIERR_INVALID_FILE};
  // Texts already met; a second code with the same text is found here and reported with its
  // number.
  std::vector<std::string> seen;
  char buf[260];
  for (ULONG code : codes) {
    EXPECT_EQ(mdm.error(code, buf, sizeof buf), 0u) << code;
    EXPECT_GT(std::strlen(buf), 10u) << code;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), buf), seen.end()) << code << ": " << buf;
    seen.push_back(buf);
  }
  // An unknown code returns an error but still fills the buffer with a text that contains the
  // number, so a caller can show it either way.
  EXPECT_NE(mdm.error(4711, buf, sizeof buf), 0u);
  EXPECT_NE(std::string(buf).find("4711"), std::string::npos);
}

// expected is the low half of the result; what only labels a failure.
struct BadCommand {
  const char* what;
  USHORT message;
  ULONG flags;
  ULONG expected;
};

TEST_F(MciCommand, UnknownMessagesFlagsAndMissingBlocksAreRefused) {
  TestStream s(0, true, {}, 2, 512);
  ASSERT_EQ(s.Open(), 0u);
  // Flags are judged before the block: volume together with gain, or a buffer command without a
  // mode, gives the flags error although the block is null too. Only a set command with acceptable
  // flags gets as far as the missing block.
  const BadCommand cases[] = {
      {"unknown message", 99, MCI_WAIT, MCIERR_UNRECOGNIZED_COMMAND},
      {"play message", MCI_PLAY, MCI_WAIT, MCIERR_UNRECOGNIZED_COMMAND},
      {"notify", MCI_STOP, MCI_WAIT | MCI_NOTIFY, MCIERR_UNSUPPORTED_FLAG},
      {"unknown stop flag", MCI_STOP, MCI_WAIT | 0x100, MCIERR_UNSUPPORTED_FLAG},
      {"set without block", MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME, MCIERR_MISSING_PARAMETER},
      {"set volume and gain", MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME | MCI_AMP_SET_GAIN,
       MCIERR_FLAGS_NOT_COMPATIBLE},
      {"status without item", MCI_STATUS, MCI_WAIT, MCIERR_MISSING_PARAMETER},
      {"master without flag", MCI_MASTERAUDIO, MCI_WAIT, MCIERR_MISSING_PARAMETER},
      {"buffer without mode", MCI_BUFFER, MCI_WAIT, MCIERR_FLAGS_NOT_COMPATIBLE},
      {"second mixer set-up", MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, MCIERR_SEQUENCE},
      {"connector without type", MCI_CONNECTOR, MCI_WAIT | MCI_ENABLE_CONNECTOR, MCIERR_MISSING_PARAMETER},
  };
  for (const BadCommand& c : cases) {
    void* block = nullptr;
    // A copy, so the stream's own set-up block stays as it was whatever the command does to it.
    MCI_MIXSETUP_PARMS setup = s.setup;
    // This row needs a valid block, so that the refusal comes from setting up a second time and
    // not from a missing parameter.
    if (c.message == MCI_MIXSETUP) block = &setup;
    ULONG rc = s.Command(c.message, c.flags, block);
    EXPECT_EQ(Low(rc), c.expected) << c.what << ": " << mdm.Text(rc);
    EXPECT_FALSE(mdm.Text(rc).empty());
  }
  // An id that no open returned is refused even with a known message and a valid block.
  MCI_GENERIC_PARMS g = {};
  EXPECT_EQ(Low(mdm.send(0xFFF0, MCI_STOP, MCI_WAIT, &g, 0)), static_cast<ULONG>(MCIERR_INVALID_DEVICE_ID));
}

TEST_F(MciCommand, OpenNeedsTheAmplifierMixerByTypeNumber) {
  MCI_OPEN_PARMS open = {};
  // With MCI_OPEN_TYPE_ID the pointer member carries a number, not an address, hence the casts
  // through ULONG_PTR.
  open.pszDeviceType = reinterpret_cast<PSZ>(static_cast<ULONG_PTR>(MCI_DEVTYPE_WAVEFORM_AUDIO));
  EXPECT_EQ(Low(mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID, &open, 0)),
            static_cast<ULONG>(MCIERR_INVALID_DEVICE_NAME));
  open.pszDeviceType = reinterpret_cast<PSZ>(static_cast<ULONG_PTR>(MCI_DEVTYPE_AUDIO_AMPMIX));
  // The same number without the flag must come back as a missing parameter; it is no address and
  // cannot be read as a name.
  EXPECT_EQ(Low(mdm.send(0, MCI_OPEN, MCI_WAIT, &open, 0)), static_cast<ULONG>(MCIERR_MISSING_PARAMETER));
  EXPECT_EQ(Low(mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID, nullptr, 0)),
            static_cast<ULONG>(MCIERR_MISSING_PARAMETER));
  EXPECT_EQ(mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open, 0), 0u);
  // A successful open writes the new device's id into the block, and the commands after it need
  // that id.
  EXPECT_NE(open.usDeviceID, 0);
  MCI_GENERIC_PARMS g = {};
  EXPECT_EQ(mdm.send(open.usDeviceID, MCI_CLOSE, MCI_WAIT, &g, 0), 0u);
  // The first close ends the id, so closing again is refused as an unknown device.
  EXPECT_EQ(Low(mdm.send(open.usDeviceID, MCI_CLOSE, MCI_WAIT, &g, 0)), static_cast<ULONG>(MCIERR_INVALID_DEVICE_ID));
}

// Without MCI_OPEN_TYPE_ID the device type is a device entry by name; the
// index list is not consulted.
TEST_F(MciCommand, OpenByName) {
  SetDevices("hw:99");  // index 0 would be a card that does not exist
  MCI_OPEN_PARMS open = {};
  // An array and not a literal, because pszDeviceType points to characters that are not const.
  char szName[] = "sim:pace=fast";
  open.pszDeviceType = szName;
  ASSERT_EQ(mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_SHAREABLE, &open, 0), 0u);
  // Filled by hand, since this test goes without TestStream: 16-bit mono at 8000 Hz for playback.
  MCI_MIXSETUP_PARMS setup = {};
  setup.ulBitsPerSample = 16;
  setup.ulFormatTag = MCI_WAVE_FORMAT_PCM;
  setup.ulSamplesPerSec = 8000;
  setup.ulChannels = 1;
  setup.ulFormatMode = MCI_PLAY;
  setup.ulDeviceType = MCI_DEVTYPE_WAVEFORM_AUDIO;
  // No buffer is written here, so the callback has nothing to do. A lambda without captures
  // converts to the plain function pointer the block needs.
  setup.pmixEvent = [](ULONG, PMCI_MIX_BUFFER, ULONG) -> LONG { return 0; };
  MCI_GENERIC_PARMS acquire = {};
  // The device is acquired before the mixer set-up, and the set-up is the step whose result shows
  // which device was chosen.
  EXPECT_EQ(mdm.send(open.usDeviceID, MCI_ACQUIREDEVICE, MCI_EXCLUSIVE_INSTANCE, &acquire, 0), 0u);
  const ULONG rcSetup = mdm.send(open.usDeviceID, MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, &setup, 0);
  EXPECT_EQ(rcSetup, 0u) << "the simulated device named, not hw:99: " << mdm.Text(rcSetup);
  MCI_GENERIC_PARMS g = {};
  EXPECT_EQ(mdm.send(open.usDeviceID, MCI_CLOSE, MCI_WAIT, &g, 0), 0u);

  // The open block is used again with another name. A bad setting is refused at open already, and
  // the text repeats it.
  char szBad[] = "sim:pace=slow";
  open.pszDeviceType = szBad;
  ULONG rc = mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_SHAREABLE, &open, 0);
  EXPECT_EQ(Low(rc), static_cast<ULONG>(MCIERR_INVALID_DEVICE_NAME));
  EXPECT_NE(mdm.Text(rc).find("pace=slow"), std::string::npos) << mdm.Text(rc);
  char szEmpty[] = "";
  open.pszDeviceType = szEmpty;
  EXPECT_EQ(Low(mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_SHAREABLE, &open, 0)),
            static_cast<ULONG>(MCIERR_INVALID_DEVICE_NAME));
}

// expected is 0 for a format that must be accepted. Both format tests use these rows, one for
// playback and one for recording.
struct FormatCase {
  ULONG tag, bits, rate, channels, expected;
};

TEST_F(MciCommand, MixerSetUpChecksTheFormat) {
  // Each refusal names the member at fault: 20-bit samples the width, tag 2 the tag, 10 Hz the
  // rate, and 0 or 33 channels the count. Mu-law is refused at 16 bits and A-law accepted at 8, as
  // the width is that of the stored code.
  const FormatCase cases[] = {
      {MCI_WAVE_FORMAT_PCM, 8, 8000, 1, 0},
      {MCI_WAVE_FORMAT_PCM, 16, 44100, 2, 0},
      {MCI_WAVE_FORMAT_PCM, 24, 44100, 2, 0},
      {MCI_WAVE_FORMAT_PCM, 32, 96000, 6, 0},
      {MCI_WAVE_FORMAT_PCM, 20, 44100, 2, MCIERR_UNSUPP_BITSPERSAMPLE},
      {MCI_WAVE_FORMAT_IEEE_FLOAT, 32, 48000, 2, 0},
      {MCI_WAVE_FORMAT_IEEE_FLOAT, 64, 48000, 1, 0},
      {MCI_WAVE_FORMAT_IEEE_FLOAT, 16, 48000, 1, MCIERR_UNSUPP_BITSPERSAMPLE},
      {MCI_WAVE_FORMAT_PCM, 16, 44100, 32, 0},
      {MCI_WAVE_FORMAT_PCM, 16, 44100, 33, MCIERR_UNSUPP_CHANNELS},
      {MCI_WAVE_FORMAT_MULAW, 16, 8000, 1, MCIERR_UNSUPP_BITSPERSAMPLE},
      {DATATYPE_ALAW, 8, 8000, 1, 0},
      {DATATYPE_ADPCM_AVC, 16, 22050, 1, 0},
      {WAVE_FORMAT_EXTENSIBLE, 12, 22050, 1, MCIERR_UNSUPP_BITSPERSAMPLE},
      {2, 4, 22050, 1, MCIERR_UNSUPP_FORMAT_TAG},
      {MCI_WAVE_FORMAT_PCM, 16, 10, 1, MCIERR_UNSUPP_SAMPLESPERSEC},
      {MCI_WAVE_FORMAT_PCM, 16, 44100, 0, MCIERR_UNSUPP_CHANNELS},
  };
  for (const FormatCase& c : cases) {
    // A new stream for each row, because a second set-up on an open one is refused.
    TestStream s(0, true, {c.tag, c.bits, c.rate, c.channels}, 2, 512);
    ULONG rc = s.Open();
    EXPECT_EQ(Low(rc), c.expected) << "tag " << c.tag << " bits " << c.bits << ": " << mdm.Text(rc);
  }
}

// Recording keeps its formats: the wide ones and more than 8 channels play
// only.
TEST_F(MciCommand, RecordingRefusesThePlayOnlyFormats) {
  // The last row is the counterpart: 16-bit with 8 channels is accepted, so the row before it
  // fails for its ninth channel alone.
  const FormatCase cases[] = {
      {MCI_WAVE_FORMAT_PCM, 24, 44100, 2, MCIERR_UNSUPP_BITSPERSAMPLE},
      {MCI_WAVE_FORMAT_PCM, 32, 44100, 1, MCIERR_UNSUPP_BITSPERSAMPLE},
      {MCI_WAVE_FORMAT_IEEE_FLOAT, 32, 44100, 2, MCIERR_UNSUPP_BITSPERSAMPLE},
      {MCI_WAVE_FORMAT_PCM, 16, 44100, 9, MCIERR_UNSUPP_CHANNELS},
      {MCI_WAVE_FORMAT_PCM, 16, 44100, 8, 0},
  };
  for (const FormatCase& c : cases) {
    TestStream s(0, false, {c.tag, c.bits, c.rate, c.channels}, 2, 512);
    ULONG rc = s.Open();
    EXPECT_EQ(Low(rc), c.expected) << "tag " << c.tag << " bits " << c.bits << ": " << mdm.Text(rc);
  }
}

TEST_F(MciCommand, BadBuffersAreRefusedAndNothingIsQueued) {
  TestStream s(0, true, {}, 2, 512);
  ASSERT_EQ(s.Open(), 0u);
  // Copied from a real buffer and then pointed at memory on the stack, so the length fits and only
  // the address is foreign.
  MCI_MIX_BUFFER foreign = s.buffers[0];
  uint8_t outside[512];
  foreign.pBuffer = outside;
  foreign.ulBufferLength = 512;
  EXPECT_EQ(Low(s.setup.pmixWrite(s.setup.ulMixHandle, &foreign, 1)), static_cast<ULONG>(MCIERR_INVALID_BUFFER));
  MCI_MIX_BUFFER tooLong = s.buffers[1];
  // One byte more than the 512 the buffer was allocated with.
  tooLong.ulBufferLength = 513;
  EXPECT_EQ(Low(s.setup.pmixWrite(s.setup.ulMixHandle, &tooLong, 1)), static_cast<ULONG>(MCIERR_INVALID_BUFFER));
  // The buffer is valid, but the stream was opened for playback, so reading is the wrong mode.
  EXPECT_EQ(Low(s.setup.pmixRead(s.setup.ulMixHandle, s.buffers.data(), 1)), static_cast<ULONG>(MCIERR_INVALID_MODE));
  EXPECT_EQ(Low(s.setup.pmixWrite(0xDEAD, s.buffers.data(), 1)), static_cast<ULONG>(MCIERR_INVALID_DEVICE_ID));
  MCI_BUFFER_PARMS again = {};
  again.ulNumBuffers = 2;
  again.ulBufferSize = 512;
  again.pBufList = s.buffers.data();
  // Open has allocated the buffers already; a second allocation is out of order.
  EXPECT_EQ(Low(s.Command(MCI_BUFFER, MCI_WAIT | MCI_ALLOCATE_MEMORY, &again)), static_cast<ULONG>(MCIERR_SEQUENCE));
  // A queued buffer would sooner or later be reported by an event; after these refusals none has
  // arrived.
  EXPECT_TRUE(s.Events().empty());
}

TEST_F(MciCommand, VolumeAndGainAreStoredAndReportedByStatus) {
  TestStream s(0, true, {}, 2, 512);
  ASSERT_EQ(s.Open(), 0u);
  MCI_SET_PARMS set = {};
  set.ulAudio = MCI_SET_AUDIO_ALL;
  set.ulLevel = 37;
  EXPECT_EQ(s.Command(MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME, &set), 0u);
  // Gain differs from volume on purpose: the volume read below must still be 37, so the two levels
  // are stored apart.
  set.ulLevel = 64;
  EXPECT_EQ(s.Command(MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_AMP_SET_GAIN, &set), 0u);
  MCI_STATUS_PARMS st = {};
  st.ulItem = MCI_STATUS_VOLUME;
  EXPECT_EQ(s.Command(MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &st), 0u);
  // The level stands in both halves of the result: 37 comes back as 37 * 65536 + 37.
  EXPECT_EQ(st.ulReturn & 0xFF, 37u);
  EXPECT_EQ(st.ulReturn >> 16, 37u);
  st.ulItem = MCI_AMP_STATUS_GAIN;
  EXPECT_EQ(s.Command(MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &st), 0u);
  EXPECT_EQ(st.ulReturn & 0xFF, 64u);
  st.ulItem = 5;
  EXPECT_EQ(Low(s.Command(MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &st)), static_cast<ULONG>(MCIERR_INVALID_ITEM_FLAG));
  // Levels run to 100, so 101 is the first one refused, and the text names it.
  set.ulLevel = 101;
  ULONG rc = s.Command(MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME, &set);
  EXPECT_EQ(Low(rc), static_cast<ULONG>(MCIERR_OUTOFRANGE));
  EXPECT_NE(mdm.Text(rc).find("101"), std::string::npos);
}

TEST_F(MciCommand, MasterVolumeIsKeptWithoutACardControl) {
  TestStream s(0, true, {}, 2, 512);
  ASSERT_EQ(s.Open(), 0u);
  // Both ends of the range and one value between them, each set and then read back.
  for (ULONG v : {0u, 55u, 100u}) {
    MCI_MASTERAUDIO_PARMS m = {};
    m.ulMasterVolume = v;
    EXPECT_EQ(s.Command(MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL, &m), 0u);
    // A separate block for the query, so the value read for 55 and 100 cannot be left over from
    // the set command.
    MCI_MASTERAUDIO_PARMS q = {};
    EXPECT_EQ(s.Command(MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL | MCI_QUERYCURRENTSETTING, &q), 0u);
    EXPECT_EQ(q.ulReturn, v);
  }
  MCI_MASTERAUDIO_PARMS m = {};
  m.ulMasterVolume = 150;
  EXPECT_EQ(Low(s.Command(MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL, &m)), static_cast<ULONG>(MCIERR_OUTOFRANGE));
}

TEST_F(MciCommand, ConnectorTypesAreCheckedAndAcceptedWithoutACard) {
  TestStream s(1, false, {}, 2, 512);
  ASSERT_EQ(s.Open(), 0u);
  MCI_CONNECTOR_PARMS c = {};
  // The simulated device has no inputs to switch, yet a valid type is accepted and not treated as
  // an error.
  for (ULONG type : {MCI_LINE_IN_CONNECTOR, MCI_MICROPHONE_CONNECTOR, MCI_AUDIO_IN_CONNECTOR}) {
    c.ulConnectorType = type;
    EXPECT_EQ(s.Command(MCI_CONNECTOR, MCI_WAIT | MCI_ENABLE_CONNECTOR | MCI_CONNECTOR_TYPE, &c), 0u) << type;
  }
  // 0 and 22 are no input types, and the check for that does not depend on the device having a
  // control.
  c.ulConnectorType = 0;
  EXPECT_EQ(Low(s.Command(MCI_CONNECTOR, MCI_WAIT | MCI_ENABLE_CONNECTOR | MCI_CONNECTOR_TYPE, &c)),
            static_cast<ULONG>(MCIERR_INVALID_CONNECTOR_TYPE));
  c.ulConnectorType = 22;
  EXPECT_EQ(Low(s.Command(MCI_CONNECTOR, MCI_WAIT | MCI_ENABLE_CONNECTOR | MCI_CONNECTOR_TYPE, &c)),
            static_cast<ULONG>(MCIERR_INVALID_CONNECTOR_TYPE));
}

struct SourceCase {
  ULONG type;
  bool said;  // a named source the device cannot select is said once
};

TEST_F(MciCommand, ASourceTheDeviceCannotSelectIsSaidOnOneLine) {
  // Line-in and microphone each name one source, so failing to select it is worth a message; the
  // general audio input asks for none in particular and stays quiet.
  const SourceCase cases[] = {
      {MCI_LINE_IN_CONNECTOR, true}, {MCI_MICROPHONE_CONNECTOR, true}, {MCI_AUDIO_IN_CONNECTOR, false}};
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.type);
    TestStream s(1, false, {}, 2, 512);
    ASSERT_EQ(s.Open(), 0u);
    MCI_CONNECTOR_PARMS p = {};
    p.ulConnectorType = c.type;
    // Preset to a value other than 0, so the 0 expected below must have been written by the
    // command.
    p.ulReturn = 7;
    // Capturing starts after the open, so only what the connector command prints is counted.
    testing::internal::CaptureStderr();
    ULONG rc = s.Command(MCI_CONNECTOR, MCI_WAIT | MCI_ENABLE_CONNECTOR | MCI_CONNECTOR_TYPE, &p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(p.ulReturn, 0u);  // not selected
    if (c.said) {
      EXPECT_NE(err.find("cannot select the capture source"), std::string::npos) << err;
      // One newline means one line: the message is neither repeated nor split.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST_F(MciCommand, BadDeviceListEntriesAreExplained) {
  // Replaces the fixture's list. The entry is read when its index is opened, so the mistake shows
  // there.
  SetDevices("sim:pace=slow");
  TestStream s(0, true, {}, 2, 512);
  ULONG rc = s.Open();
  EXPECT_EQ(Low(rc), static_cast<ULONG>(MCIERR_INVALID_DEVICE_NAME));
  EXPECT_NE(mdm.Text(rc).find("pace=slow"), std::string::npos) << mdm.Text(rc);
}

TEST_F(MciCommand, SimulatedPlayFileThatCannotBeMadeFailsAtSetUp) {
  // The entry itself is well formed, so the error is about opening the device and not about its
  // name; the directory is missing and the file cannot be created.
  SetDevices("sim:play=/nonexistent-dir/x.raw");
  TestStream s(0, true, {}, 2, 512);
  ULONG rc = s.Open();
  EXPECT_EQ(Low(rc), static_cast<ULONG>(MCIERR_DEVICE_OPEN));
  EXPECT_NE(mdm.Text(rc).find("/nonexistent-dir/x.raw"), std::string::npos) << mdm.Text(rc);
}

}  // namespace
