// The demo script on a shared machine: another user's directory with links
// in it under the old fixed name must not make the demo write anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RunProgram.h"
#include "TestDir.h"

namespace {

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlayDemo : public TestDir {};

TEST_F(PlayDemo, UsesAFreshPrivateDirectoryAndNeverWritesThroughALink) {
  const std::string strTmp = Path("tmp");
  const std::string strTrap = strTmp + "/sonilo-demo-" + std::to_string(getuid());
  std::filesystem::create_directories(strTrap);
  chmod(strTrap.c_str(), 0777);
  const std::string strVictim = Path("victim");
  { std::ofstream(strVictim) << "precious"; }
  for (const char* pszName : {"Tone.wav", "probe.wav", "played.raw"})
    std::filesystem::create_symlink(strVictim, strTrap + "/" + pszName);

  ProgramRun run;
  run.strProgram = SONILO_SOURCE_DIR "/scripts/play-demo";
  run.vEnv = {"TMPDIR=" + strTmp, "SONILO_BIN=" SONILO_BIN,
              "SONILO_AUDIO_DEVICES=sim:play=" + Path("played.raw") + ",pace=fast"};
  run.fStdinFromNull = true;
  ProgramResult r = RunProgram(run);
  EXPECT_EQ(r.iExit, 0) << r.strStdout << r.strStderr;
  EXPECT_EQ(ReadFile(strVictim), "precious");

  // Exactly one new directory besides the trap, private, holding the tone.
  int cDirs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(strTmp)) {
    const std::string strName = entry.path().string();
    if (strName == strTrap) continue;
    ++cDirs;
    EXPECT_EQ(strName.rfind(strTmp + "/sonilo-demo.", 0), 0u) << strName;
    struct stat st;
    ASSERT_EQ(lstat(strName.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_NE(r.strStdout.find(strName), std::string::npos) << r.strStdout;
    const std::string strTone = ReadFile(strName + "/Tone.wav");
    EXPECT_GT(strTone.size(), 44u + 3u * 176400u - 4096u);
    EXPECT_EQ(strTone.substr(0, 4), "RIFF");
  }
  EXPECT_EQ(cDirs, 1);
  // The program played the tone: three seconds of 44.1 kHz stereo samples.
  EXPECT_NEAR(static_cast<double>(ReadFile(Path("played.raw")).size()), 3.0 * 176400, 8192.0);
}

}  // namespace
