// The key tables on a recorder and on a player: what every key changes,
// what the panel then shows, and which keys do nothing while recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleView.h"
#include "KeyActions.h"
#include "Oscillator.h"
#include "Record.h"
#include "RecordControl.h"
#include "ScreenModel.h"
#include "Thread.h"

namespace {

// Builds a key that is told by its character alone: everything not set here stays zero, so the
// scan code is 0 and no shift state is held.
KBDKEYINFO Char(UCHAR ch) {
  KBDKEYINFO k = {};
  k.chChar = ch;
  k.fbStatus = 0x40;
  return k;
}

// The keys built here share the character 0xE0 and differ in their scan code, which is why the
// failure messages print the scan code as well. With fsState left out no shift key is down.
KBDKEYINFO Extended(UCHAR ucScan, USHORT fsState = 0) {
  KBDKEYINFO k = {};
  k.chChar = 0xE0;
  k.chScan = ucScan;
  k.fbStatus = 0x42;
  k.fsState = fsState;
  return k;
}

// One of two shift bits; VolumeKeys also presses with 0x0001 to show that either one reaches the
// master volume.
const USHORT kShift = 0x0002;

// A 16-bit mono WAV file at 1000 Hz: 2000 bytes a second.
std::string MakeWav(ULONG cSeconds) {
  // mkdtemp writes the unique name over the X's, so the template must be a writable array. Each
  // call gets its own directory, which TearDown removes together with the file.
  char szDir[] = "/tmp/sonilo-keys-XXXXXX";
  std::string strPath = std::string(mkdtemp(szDir)) + "/tone.wav";
  const ULONG cbData = cSeconds * 2000;
  // The 44-byte header holds its numbers low byte first: 0xE8, 3 is 1000 samples a second and
  // 0xD0, 7 is 2000 bytes a second. The two size fields, at offsets 4 and 40, stay zero until the
  // loop below fills them.
  std::vector<unsigned char> h = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                  'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                  0xE8, 3, 0, 0, 0xD0, 7, 0, 0, 2, 0, 16, 0,
                                  'd', 'a', 't', 'a', 0, 0, 0, 0};
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 on top of the data. For 100
  // seconds it is 200,036, stored as 64 0D 03 00 in hex.
  for (int i = 0; i < 4; ++i) {
    h[4 + i] = static_cast<unsigned char>((cbData + 36) >> (8 * i));
    h[40 + i] = static_cast<unsigned char>(cbData >> (8 * i));
  }
  h.resize(44 + cbData, 0);
  FILE* pf = std::fopen(strPath.c_str(), "wb");
  std::fwrite(h.data(), 1, h.size(), pf);
  std::fclose(pf);
  return strPath;
}

// Fixture around one recorder or player in rec. A test sets opt first, builds the object with
// MakeRecorder or MakePlayer, sends keys with Press and then compares both the fields of rec and
// the characters on the modelled screen.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseScreenModel());
    ClearScreen();
  }
  void TearDown() override {
    // Also runs when SetUp fails before anything is built; rec is then null and the delete does
    // nothing.
    delete rec;
    // Only MakePlayer sets strWav. The file has to go before its directory, because rmdir removes
    // only an empty one.
    if (!strWav.empty()) {
      unlink(strWav.c_str());
      rmdir(strWav.substr(0, strWav.rfind('/')).c_str());
    }
  }
  // A recorder built with opt; one made before is deleted first.
  void MakeRecorder() {
    // Tests that need another option change opt and call this again, so that the new recorder is
    // built with it.
    delete rec;
    rec = new CRecord(opt, "keys.wav", YM_OPEN_CREATE, 0, 0, 200, 2, 1);
    rec->SetView(&ConsoleView());
    // MakePlayer takes these values from the opened file; no file is opened here, so they are set
    // by hand.
    rec->ulFrameBytes = 4;
    rec->ulSamplesPerSec = 44100;
    Draw();
  }
  // Call it once in a test and not after MakeRecorder: it replaces rec and strWav without
  // releasing what they held.
  void MakePlayer(ULONG cSeconds = 100) {
    strWav = MakeWav(cSeconds);
    rec = new CRecord(opt, strWav.c_str(), YM_OPEN_PLAY, 0, 0, 200, 0, 0);
    rec->SetView(&ConsoleView());
    ULONG ulBits = 0, ulRate = 0, ulTag = 0, ulChannels = 0;
    rec->wav.Open(strWav.c_str(), 0, 0, _qword(0u), &ulBits, &ulRate, &ulTag, &ulChannels);
    rec->ulBitsPerSample = ulBits;
    rec->ulSamplesPerSec = ulRate;
    rec->ulChannels = ulChannels;
    // 16 bits and one channel give 2 bytes a frame, so at 1000 frames a second one second of
    // playing is 2000 bytes. The seek tests count on this.
    rec->ulFrameBytes = ulBits / 8 * ulChannels;
    rec->SetTimes(-1.0, -1.0, -1.0);
    Draw();
  }
  void Draw() {
    VioSetCurPos(0, 0, 0);
    GetCurPos(*rec);
    // The clock thread is stopped once the panel is up, so that the rows change through the test's
    // own calls and not between a key and its check.
    YmKillThread(rec->tidClock, 1000);
  }
  // Handles the key and then redraws, so a test can check the fields and the panel right after it.
  // The result of DoKey is dropped; EscEndsTheRun needs it and calls DoKey itself.
  void Press(const KBDKEYINFO& key) {
    DoKey(*rec, key);
    RefreshAfterKey(*rec);
  }
  // Offsets count from the panel's top left corner. Row 1 holds volumes, pause and speed, row 5
  // the position; Row(1, 29, 3) is the number in the "R.vol." field that starts at column 22.
  std::string Row(ULONG ulOffset, ULONG ulCol, ULONG cch) {
    return ScreenChars(PanelOf(*rec).usPanelRow + ulOffset, PanelOf(*rec).usPanelCol + ulCol, cch);
  }
  std::string Speed() { return Row(1, 57, 21); }
  // Pads to the 21 columns that Speed reads, so a comparison also fails when the end of a longer,
  // earlier text is left on the screen.
  std::string SpeedText(const char* psz) {
    std::string s(psz);
    s.resize(21, ' ');
    return s;
  }

  CRunOptions opt;  // the options the recorder or player is built with
  CRecord* rec = nullptr;
  std::string strWav;
};

TEST_F(Keys, RecordingIgnoresThePlayKeys) {
  MakeRecorder();
  // Taken before the first key, to show at the end that no key altered anything on this row.
  const std::string strVolumeRow = Row(1, 0, 80);
  const KBDKEYINFO keys[] = {Char('+'), Char('-'), Char('0'), Char('B'), Char('b'), Char('M'),
                             Char('m'), Char(0x1D), Char(0x1F), Extended(0x47), Extended(0x49),
                             Extended(0x4B), Extended(0x4D), Extended(0x4F), Extended(0x51),
                             Extended(0x90), Extended(0x8E), Char('x'), Extended(0x52)};
  for (const KBDKEYINFO& key : keys) {
    Press(key);
    // Checked after each key, so a failure names the key that caused it. The casts print the codes
    // as numbers, where a UCHAR would print as a character.
    EXPECT_EQ(rec->dSpeed, 1.0) << int(key.chChar) << "/" << int(key.chScan);
    EXPECT_EQ(rec->fReal, 1u);
    EXPECT_EQ(rec->fBackward, 0u);
    EXPECT_EQ(rec->fInteractive, 0u);
    EXPECT_EQ(rec->ullBytes, _qword(0u));
  }
  EXPECT_EQ(Row(1, 0, 80), strVolumeRow);
}

TEST_F(Keys, SpacePausesAndResumes) {
  MakeRecorder();
  Press(Char(' '));
  EXPECT_EQ(rec->fPaused, 1u);
  EXPECT_EQ(Row(1, 38, 6), "paused");
  Press(Char(' '));
  EXPECT_EQ(rec->fPaused, 0u);
  // Resuming has to overwrite the word with blanks, not just stop drawing it.
  EXPECT_EQ(Row(1, 38, 6), "      ");
}

// Both volumes start at 100 and move by 1 a press: the recording volume goes 100, 98, 99 and the
// master volume 100, 98, 99, each without moving the other.
TEST_F(Keys, VolumeKeys) {
  MakeRecorder();
  Press(Extended(0x48));  // at 100 the volume stays
  EXPECT_EQ(rec->ulVolume, 100u);
  EXPECT_EQ(Row(1, 29, 3), "100");
  Press(Extended(0x50));
  Press(Extended(0x50));
  EXPECT_EQ(rec->ulVolume, 98u);
  EXPECT_EQ(Row(1, 22, 11), "R.vol.  98%");
  Press(Extended(0x48));
  EXPECT_EQ(rec->ulVolume, 99u);
  // With shift (either key) the master volume.
  Press(Extended(0x50, kShift));
  Press(Extended(0x50, 0x0001));
  EXPECT_EQ(rec->ulMasterVolume, 98u);
  EXPECT_EQ(rec->ulVolume, 99u);
  EXPECT_EQ(Row(1, 10, 11), "M.vol.  98%");
  Press(Extended(0x48, kShift));
  EXPECT_EQ(rec->ulMasterVolume, 99u);
  // Other shifted keys do nothing.
  Press(Extended(0x4D, kShift));
  EXPECT_EQ(rec->ulMasterVolume, 99u);
  EXPECT_EQ(rec->ulVolume, 99u);
}

TEST_F(Keys, VolumeStopsAtZero) {
  MakeRecorder();
  // Starting at 1 makes the second press try to go below zero, where an unsigned value would wrap
  // to a huge number.
  rec->ulVolume = 1;
  Press(Extended(0x50));
  Press(Extended(0x50));
  EXPECT_EQ(rec->ulVolume, 0u);
  EXPECT_EQ(Row(1, 29, 3), "  0");
}

TEST_F(Keys, NewFileOnlyWithTheSwitch) {
  MakeRecorder();
  Press(Char('N'));
  EXPECT_EQ(rec->fNewFile, 0u);
  opt.fNewFileKey = 1;
  MakeRecorder();
  Press(Char('n'));
  EXPECT_EQ(rec->fNewFile, 1u);
}

// The writer that waits for a whole piece is woken, so that the file
// changes at the key and not at the next piece or header refresh.
TEST_F(Keys, NewFileWakesTheWriter) {
  MakeRecorder();
  Press(Char('n'));
  EXPECT_EQ(rec->ringBuffer.fWakeReader, 0u);
  opt.fNewFileKey = 1;
  MakeRecorder();
  Press(Char('n'));
  EXPECT_EQ(rec->ringBuffer.fWakeReader, 1u);
}

TEST_F(Keys, WaveformsOnlyWithTheOscillator) {
  MakeRecorder();
  Press(Char('S'));
  EXPECT_EQ(rec->wav.osc.ucWaveform, OSC_FILE);
  // Set directly, because without the oscillator option no key selects a waveform; F then has
  // something to switch back from.
  rec->wav.osc.ucWaveform = OSC_SQUARE;
  Press(Char('F'));  // F works without the switch too
  EXPECT_EQ(rec->wav.osc.ucWaveform, OSC_FILE);
  opt.fOsz = 1;
  MakeRecorder();
  // Each letter comes in both cases, and neighbouring entries differ in waveform, so a key that
  // did nothing would be noticed.
  const struct {
    UCHAR ch;
    UCHAR ucWaveform;
  } keys[] = {{'S', OSC_SINE},     {'t', OSC_TRIANGLE}, {'L', OSC_RAMP_L}, {'r', OSC_RAMP_R},
              {'C', OSC_SQUARE},   {'z', OSC_COUNTER},  {'s', OSC_SINE},   {'T', OSC_TRIANGLE},
              {'l', OSC_RAMP_L},   {'R', OSC_RAMP_R},   {'c', OSC_SQUARE}, {'Z', OSC_COUNTER}};
  for (const auto& k : keys) {
    Press(Char(k.ch));
    EXPECT_EQ(rec->wav.osc.ucWaveform, k.ucWaveform) << k.ch;
  }
  Press(Char('f'));
  EXPECT_EQ(rec->wav.osc.ucWaveform, OSC_FILE);
}

TEST_F(Keys, EscEndsTheRun) {
  MakeRecorder();
  // DoKey only reports that the run should end. EndByKey then stores the result, 27 being the code
  // of Esc (0x1B), marks the run as ended and posts the stop semaphore once.
  EXPECT_EQ(DoKey(*rec, Char(0x1B)), KEY_ENDS_RUN);
  EXPECT_EQ(rec->fEnded, 0u);  // the keyboard thread sends the End command
  EndByKey(*rec);
  EXPECT_EQ(rec->ulResult, 27u);
  EXPECT_EQ(rec->fEnded, 1u);
  ULONG ulPosts = 0;
  EXPECT_EQ(DosQueryEventSem(rec->hevStop, &ulPosts), NO_ERROR);
  EXPECT_EQ(ulPosts, 1u);
}

TEST_F(Keys, PlusFiveTimesAndZero) {
  MakePlayer();
  for (int i = 0; i < 5; ++i) Press(Char('+'));
  EXPECT_EQ(Speed(), SpeedText("x1.005 real"));
  // Five steps of 0.001 may carry rounding errors, so this comparison allows for them; the 0 key
  // sets the speed to exactly 1.0, which is compared exactly below.
  EXPECT_DOUBLE_EQ(rec->dSpeed, 1.005);
  EXPECT_EQ(rec->fInteractive, 1u);
  Press(Char('-'));
  EXPECT_EQ(Speed(), SpeedText("x1.004 real"));
  Press(Char('0'));
  EXPECT_EQ(Speed(), SpeedText("x1.000 real"));
  EXPECT_EQ(rec->dSpeed, 1.0);
}

// Two keys raise the speed by 1 and two lower it: 1, 2, 3, then back over 2 to 1.
TEST_F(Keys, WholeSpeedSteps) {
  MakePlayer();
  Press(Char(0x1D));
  EXPECT_EQ(Speed(), SpeedText("x2.000 real"));
  Press(Extended(0x90));
  EXPECT_EQ(Speed(), SpeedText("x3.000 real"));
  Press(Extended(0x8E));
  Press(Char(0x1F));
  EXPECT_EQ(Speed(), SpeedText("x1.000 real"));
}

TEST_F(Keys, ModeAndDirection) {
  MakePlayer();
  Press(Char('M'));
  EXPECT_EQ(rec->fReal, 0u);
  EXPECT_EQ(Speed(), SpeedText("x1.000 block"));
  Press(Char('b'));
  EXPECT_EQ(rec->fBackward, 1u);
  // This text fills the 21 columns completely, so the shorter one checked further down also proves
  // that "backward" is cleared.
  EXPECT_EQ(Speed(), SpeedText("x1.000 block backward"));
  Press(Char('m'));
  Press(Char('B'));
  EXPECT_EQ(rec->fReal, 1u);
  EXPECT_EQ(rec->fBackward, 0u);
  EXPECT_EQ(Speed(), SpeedText("x1.000 real"));
  EXPECT_EQ(rec->fInteractive, 1u);
}

// Q turns the high (band-limited) mode on and off; the mode key still
// switches real and block underneath it.
TEST_F(Keys, QualityKeyTogglesTheHighMode) {
  MakePlayer();
  rec->ulMixBufSize = 4096;
  Press(Char('q'));
  EXPECT_TRUE(rec->HighReady());
  EXPECT_EQ(Speed(), SpeedText("x1.000 high"));
  EXPECT_EQ(rec->fInteractive, 1u);
  Press(Char('M'));
  EXPECT_EQ(Speed(), SpeedText("x1.000 high"));
  Press(Char('Q'));
  EXPECT_FALSE(rec->HighReady());
  // M was pressed while "high" was showing and changed nothing visible; "block" here shows that
  // the key was taken all the same.
  EXPECT_EQ(Speed(), SpeedText("x1.000 block"));
}

TEST_F(Keys, SeekKeysMoveThePosition) {
  MakePlayer(100);  // 200,000 bytes
  // The steps form one path, each starting where the one before ended, so their order matters. The
  // arrows move 2000 bytes (1 second), the page keys 20,000 (10 seconds): 0, 2000, 22,000, 20,000,
  // 0. Moves past either end stop there.
  const struct {
    KBDKEYINFO key;
    ULONGLONG ullBytes;
    const char* pszBytes;
    const char* pszElapsed;
  } steps[] = {
      {Extended(0x4D), 2000, "    2,000    ", "00:00:01 - 1.000"},      // Right
      {Extended(0x51), 22000, "   22,000    ", "00:00:11 - 11.000"},    // PgDn
      {Extended(0x4B), 20000, "   20,000    ", "00:00:10 - 10.000"},    // Left
      {Extended(0x49), 0, "        0    ", "00:00:00 - 0.000"},         // PgUp
      {Extended(0x49), 0, "        0    ", "00:00:00 - 0.000"},         // PgUp at the start
      {Extended(0x4F), 200000, "  200,000    ", "00:01:40 - 100.000"},  // End
      {Extended(0x4D), 200000, "  200,000    ", "00:01:40 - 100.000"},  // Right at the end
      {Extended(0x47), 0, "        0    ", "00:00:00 - 0.000"},         // Home
  };
  for (const auto& s : steps) {
    Press(s.key);
    EXPECT_EQ(rec->ullBytes.Ull(), s.ullBytes) << int(s.key.chScan);
    EXPECT_EQ(Row(5, 1, 13), s.pszBytes);
    std::string strElapsed(s.pszElapsed);
    strElapsed.resize(22, ' ');
    EXPECT_EQ(Row(5, 23, 22), strElapsed);
  }
  EXPECT_EQ(rec->fInteractive, 1u);
  // After Home the whole file remains: 200,000 bytes at 2000 a second are 100 seconds.
  EXPECT_EQ(Row(5, 45, 34).substr(0, 28), "remaining 00:01:40 - 100.000");
}

TEST_F(Keys, SeekKeysTuneTheOscillator) {
  opt.fOsz = 1;
  MakePlayer();
  Press(Char('S'));
  EXPECT_EQ(Row(1, 48, 8), "    1000");
  Press(Extended(0x4D));
  // With a waveform on, the seek keys change the frequency instead of the position: Right adds 1,
  // PgUp takes off 10 (1001 to 991) and Home goes to 0.
  EXPECT_EQ(rec->wav.osc.ulTargetFrequency.load(), 1001u);
  EXPECT_EQ(Row(1, 48, 8), "    1001");
  Press(Extended(0x49));
  EXPECT_EQ(rec->wav.osc.ulTargetFrequency.load(), 991u);
  EXPECT_EQ(Row(1, 48, 8), "     991");
  Press(Extended(0x47));
  EXPECT_EQ(rec->wav.osc.ulTargetFrequency.load(), 0u);
  Press(Char('F'));
  Press(Extended(0x4D));  // the file again: a second on
  // Exactly one second, so the seek keys pressed while the oscillator was on left the file
  // position at 0.
  EXPECT_EQ(rec->ullBytes.Ull(), 2000u);
}

}  // namespace

namespace {

// The seek keys and a click on the progress row go through one command: 38
// presses of Right and a click on cell 38 of a 77 s file show one position.
TEST_F(Keys, SeekKeysAndTheProgressRowLandTogether) {
  MakePlayer(77);  // 2000 bytes a second, one second a cell
  for (int i = 0; i < 38; i++) Press(Extended(0x4D));
  const std::string strByKeys = Row(5, 0, 80);
  EXPECT_EQ(rec->ullBytes.Ull(), 38u * 2000u);
  // Back to the start first; otherwise a click that did nothing would still find the expected
  // position.
  Press(Extended(0x47));  // Home
  EXPECT_EQ(rec->ullBytes.Ull(), 0u);
  CRecordControl(*rec).Seek(SeekTarget::Part(38, 77));  // what the mouse thread sends
  // The command is given without Press, so the redraw has to be asked for here.
  RefreshAfterKey(*rec);
  EXPECT_EQ(rec->ullBytes.Ull(), 38u * 2000u);
  EXPECT_EQ(Row(5, 0, 80), strByKeys);
}

}  // namespace
