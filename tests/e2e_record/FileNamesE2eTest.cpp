// Whole-program file names on a case-sensitive file system: recordings go
// to the typed name, playing and "/app" still find a capitalised one; a
// recording that got no audio leaves no file that blocks the retry; a
// refused existing file says how to write it; "/cfn" steps over every name
// in use, also one that a recorder started at the same time takes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "PlayFiles.h"
#include "WavFields.h"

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

// A new file goes to the name as typed (".wav" added when the last path
// component has no "."): a new recording, "/cfn", a size split and "/o",
// also beside a file stored under the capitalised name, which stays as it
// was.
TEST(FileNames, RecordingsGoToTheTypedName) {
  struct Case {
    const char* pszTitle;
    std::vector<std::string> vArgs;
    std::vector<std::string> vBefore;  // files present before the run
    std::vector<std::string> vMade;    // the files the run writes, in order
  };
  const Case aCases[] = {
      {"new recording", {"/r", "take"}, {}, {"take.wav"}},
      {"with the extension", {"/r", "take.wav"}, {}, {"take.wav"}},
      {"below a directory", {"/r", "dir/take"}, {}, {"dir/take.wav"}},
      {"beside a capitalised file", {"/r", "take"}, {"Take.wav"}, {"take.wav"}},
      {"/cfn, the name free", {"/r", "/cfn", "take"}, {"Take.wav"}, {"take.wav"}},
      {"/cfn, the name taken", {"/r", "/cfn", "take"}, {"take.wav"}, {"take-001.wav"}},
      {"size split", {"/r", "/max:10000", "take"}, {}, {"take.wav", "take-001.wav"}},
      {"/o never replaces the capitalised file", {"/o", "take"}, {"Take.wav"}, {"take.wav"}},
      {"/o replaces the typed name", {"/o", "take"}, {"take.wav", "Take.wav"}, {"take.wav"}},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszTitle);
    RecordChild child;
    fs::create_directories(child.Path("dir"));
    for (const std::string& strFile : c.vBefore) WriteWholeFile(child.Path(strFile), "stored");
    ASSERT_EQ(Record(child, c.vArgs), 0) << child.Stderr();
    size_t cbData = 0;
    for (const std::string& strFile : c.vMade) {
      SCOPED_TRACE(strFile);
      ASSERT_TRUE(fs::exists(child.Path(strFile)));
      cbData += DataBytes(child.Path(strFile));
    }
    EXPECT_EQ(cbData, 17640u);
    for (const std::string& strFile : c.vBefore) {
      if (std::find(c.vMade.begin(), c.vMade.end(), strFile) == c.vMade.end()) {
        EXPECT_EQ(ReadWholeFile(child.Path(strFile)), "stored") << strFile;
      }
    }
    // Nothing else was made: no capitalised name, no further file.
    std::set<std::string> setExpected(c.vMade.begin(), c.vMade.end());
    setExpected.insert(c.vBefore.begin(), c.vBefore.end());
    std::set<std::string> setFound;
    for (const auto& e : fs::recursive_directory_iterator(child.Dir()))
      if (e.is_regular_file() && e.path().extension() == ".wav")
        setFound.insert(fs::relative(e.path(), child.Dir()).string());
    EXPECT_EQ(setFound, setExpected);
  }
}

// Files stored under the capitalised name by older runs stay reachable:
// playing and "/app" take Take.wav when take.wav does not exist, and the
// typed name when it does.
TEST(FileNames, PlayingAndAppendingFindTheCapitalisedName) {
  RecordChild child;
  ASSERT_EQ(Record(child, {"/r", "Take"}, 1), 0) << child.Stderr();
  const std::string strStored = ReadWholeFile(child.Path("Take.wav"));
  ASSERT_EQ(strStored.size(), 44u + 17640u);
  {
    RecordChild player;
    fs::copy_file(child.Path("Take.wav"), player.Path("Take.wav"));
    std::string strPlayed = Play(player, Device::Sim, {player.Path("take")});
    EXPECT_TRUE(strPlayed.compare(0, 17640, strStored, 44, 17640) == 0);
  }
  ASSERT_EQ(Record(child, {"/app", "take.wav"}, 2), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("Take.wav")), 2u * 17640u);
  EXPECT_FALSE(fs::exists(child.Path("take.wav")));
  const std::string strAppended = ReadWholeFile(child.Path("Take.wav"));

  // With take.wav present both go to it; Take.wav is left alone.
  ASSERT_EQ(Record(child, {"/r", "take"}, 3), 0) << child.Stderr();
  ASSERT_EQ(Record(child, {"/app", "take.wav"}, 4), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("take.wav")), 2u * 17640u);
  EXPECT_TRUE(ReadWholeFile(child.Path("Take.wav")) == strAppended);
  {
    RecordChild player;
    fs::copy_file(child.Path("Take.wav"), player.Path("Take.wav"));
    fs::copy_file(child.Path("take.wav"), player.Path("take.wav"));
    std::string strPlayed = Play(player, Device::Sim, {player.Path("take")});
    EXPECT_TRUE(strPlayed.compare(0, 2 * 17640, ReadWholeFile(child.Path("take.wav")), 44,
                                  2 * 17640) == 0);
  }
}

TEST(FileNames, AnExistingFileIsRefusedWithTheWaysToWriteIt) {
  RecordChild child;
  ASSERT_EQ(Record(child, {"/r", "take"}), 0) << child.Stderr();
  std::string strBefore = ReadWholeFile(child.Path("take.wav"));
  EXPECT_EQ(Record(child, {"/r", "take"}, 2), EXIT_RUN_ERROR);
  std::string strErr = child.Stderr();
  for (const char* psz : {"exists", "/o", "/app", "/cfn"})
    EXPECT_NE(strErr.find(psz), std::string::npos) << psz << ": " << strErr;
  EXPECT_TRUE(ReadWholeFile(child.Path("take.wav")) == strBefore);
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
    EXPECT_FALSE(fs::exists(child.Path("take.wav")));
  }
  EXPECT_EQ(Record(child, {"/r", "take"}), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("take.wav")), 17640u);
}

// "/cfn" skips a dangling symbolic link and a directory as it skips files.
TEST(FileNames, FollowOnNamesSkipEveryNameInUse) {
  RecordChild child;
  fs::create_symlink(child.Path("gone.wav"), child.Path("take.wav"));
  fs::create_directory(child.Path("take-001.wav"));
  ASSERT_EQ(Record(child, {"/r", "/cfn", "take"}), 0) << child.Stderr();
  EXPECT_EQ(DataBytes(child.Path("take-002.wav")), 17640u);
  EXPECT_TRUE(fs::is_symlink(child.Path("take.wav")));
  EXPECT_FALSE(fs::exists(child.Path("gone.wav")));
}

// Recorders started together with "/cfn" choose the same names: each takes
// its own (the first to create a name has it, the others move on to the
// next), none is refused, none loses its audio. Also for date-and-time
// names and for the names of size splits.
TEST(FileNames, RecordersStartedTogetherEachGetTheirOwnFiles) {
  const int cRecorders = 4;
  const int cRounds = 6;
  const struct {
    const char* pszTitle;
    const char* pszOptions;
  } aCases[] = {
      {"numbered", "/cfn"},
      {"date and time", "/cfn:d"},
      {"size splits", "/cfn /max:20000"},
  };
  for (const auto& c : aCases) {
    for (int iRound = 0; iRound < cRounds; ++iRound) {
      SCOPED_TRACE(std::string(c.pszTitle) + ", round " + std::to_string(iRound));
      RecordChild child;
      // 0.3 s of the counter (52920 bytes) each, all started at once.
      std::string strScript = "cd '" + child.Dir() + "' || exit 9; for i in";
      for (int i = 0; i < cRecorders; ++i) strScript += " " + std::to_string(i);
      strScript += std::string("; do (SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast ") +
                   SONILO_BIN + " /r " + c.pszOptions +
                   " /ct:0.3 take </dev/null >/dev/null 2>err$i; echo $? >rc$i) & done; wait";
      ASSERT_EQ(std::system(strScript.c_str()), 0);
      for (int i = 0; i < cRecorders; ++i) {
        const std::string strN = std::to_string(i);
        EXPECT_EQ(ReadWholeFile(child.Path("rc" + strN)), "0\n")
            << ReadWholeFile(child.Path("err" + strN));
      }
      size_t cbData = 0;
      int cFiles = 0;
      for (const auto& e : fs::directory_iterator(child.Dir())) {
        if (e.path().extension() != ".wav") continue;
        const std::string strWav = ReadWholeFile(e.path().string());
        WavFields w = ParseWav(strWav);
        ASSERT_TRUE(w.fValid) << e.path();
        EXPECT_EQ(w.ulDataSize, strWav.size() - 44) << e.path();
        cbData += w.ulDataSize;
        ++cFiles;
      }
      EXPECT_EQ(cbData, cRecorders * 52920u);
      EXPECT_GE(cFiles, cRecorders);
    }
  }
}
