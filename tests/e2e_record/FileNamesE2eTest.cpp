// Whole-program file names on a case-sensitive file system: what "/r take"
// records, playing, "/app" and "/o" find again; a recording that got no
// audio leaves no file that blocks the retry; a refused existing file says
// how to write it; "/cfn" steps over every name in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlayFiles.h"

namespace {

namespace fs = std::filesystem;

const int EXIT_RUN_ERROR = 1000 & 0xFF;

// Records 0.1 s of pattern bytes (44100 Hz 16-bit stereo: 17640 bytes)
// with the options; returns the exit code.
int Record(RecordChild& child, std::vector<std::string> vArgs, uint32_t ulSeed = 1) {
  WriteWholeFile(child.Path("in.raw"), Pattern(40000, ulSeed));
  vArgs.insert(vArgs.begin(), "/ct:0.1");
  child.Start(vArgs, {"SONILO_AUDIO_DEVICES=sim:capture=" + child.Path("in.raw") + ",pace=fast"});
  return child.Wait(30);
}

size_t DataBytes(const std::string& strPath) {
  std::string s = ReadWholeFile(strPath);
  return s.size() > 44 ? s.size() - 44 : 0;
}

}  // namespace

TEST(FileNames, RecordedNamesRoundTrip) {
  RecordChild child;
  ASSERT_EQ(Record(child, {"/r", "take"}), 0) << child.Stderr();
  ASSERT_TRUE(fs::exists(child.Path("Take.wav")));
  EXPECT_EQ(DataBytes(child.Path("Take.wav")), 17640u);
  {  // playing "take" plays Take.wav
    RecordChild player;
    fs::copy_file(child.Path("Take.wav"), player.Path("Take.wav"));
    std::string strPlayed = Play(player, Device::Sim, {player.Path("take")});
    EXPECT_TRUE(strPlayed.compare(0, 17640, ReadWholeFile(player.Path("Take.wav")), 44, 17640) == 0);
  }
  ASSERT_EQ(Record(child, {"/app", "take"}, 2), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("Take.wav")), 2u * 17640u);
  ASSERT_EQ(Record(child, {"/o", "take"}, 3), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("Take.wav")), 17640u);
  EXPECT_FALSE(fs::exists(child.Path("take.wav")));
}

// The extension and the capital go by the last path component, also below
// a directory with a "." in its name.
TEST(FileNames, PathsGetTheExtensionAndTheCapital) {
  RecordChild child;
  fs::create_directories(child.Path("john.doe"));
  ASSERT_EQ(Record(child, {"/r", child.Path("john.doe/take")}), 0) << child.Stderr();
  EXPECT_TRUE(fs::exists(child.Path("john.doe/Take.wav")));
  EXPECT_FALSE(fs::exists(child.Path("john.doe/take")));
}

TEST(FileNames, AnExistingFileIsRefusedWithTheWaysToWriteIt) {
  RecordChild child;
  ASSERT_EQ(Record(child, {"/r", "take"}), 0) << child.Stderr();
  std::string strBefore = ReadWholeFile(child.Path("Take.wav"));
  EXPECT_EQ(Record(child, {"/r", "take"}, 2), EXIT_RUN_ERROR);
  std::string strErr = child.Stderr();
  for (const char* psz : {"exists", "/o", "/app", "/cfn"})
    EXPECT_NE(strErr.find(psz), std::string::npos) << psz << ": " << strErr;
  EXPECT_TRUE(ReadWholeFile(child.Path("Take.wav")) == strBefore);
}

// A recording whose device cannot be opened leaves nothing behind, so the
// second try fails for the same reason; once the device works the same
// command records.
TEST(FileNames, NoLeftoverBlocksTheRetry) {
  RecordChild child;
  for (int iTry = 0; iTry < 2; iTry++) {
    EXPECT_EQ(Record(child, {"/r", "/i:5", "take"}), EXIT_RUN_ERROR);
    EXPECT_NE(child.Stderr().find("MCI_OPEN"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stderr().find("could not be opened"), std::string::npos) << child.Stderr();
    EXPECT_FALSE(fs::exists(child.Path("Take.wav")));
  }
  EXPECT_EQ(Record(child, {"/r", "take"}), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("Take.wav")), 17640u);
}

// "/cfn" skips a dangling symbolic link and a directory as it skips files.
TEST(FileNames, FollowOnNamesSkipEveryNameInUse) {
  RecordChild child;
  fs::create_symlink(child.Path("gone.wav"), child.Path("Take.wav"));
  fs::create_directory(child.Path("Take-001.wav"));
  ASSERT_EQ(Record(child, {"/r", "/cfn", "take"}), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("Take-002.wav")), 17640u);
  EXPECT_TRUE(fs::is_symlink(child.Path("Take.wav")));
  EXPECT_FALSE(fs::exists(child.Path("gone.wav")));
}
