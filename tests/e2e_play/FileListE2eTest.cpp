// Several files in one run, file names of any shape, and the device chosen
// by name: the built program on the simulated device and ALSA's file plugin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayFiles.h"
#include "RecordChild.h"

namespace {

const std::string kTestConf = "ALSA_CONFIG_PATH=" SONILO_ASOUND_TEST_CONF;

// The device that appends every open's playback to one file.
std::string AppendDevice(const RecordChild& child) { return "test_append:" + child.Path("out.raw"); }

// Where each part lies in strAll, in order; npos for one that is missing or
// out of order.
std::vector<size_t> Positions(const std::string& strAll, const std::vector<std::string>& vParts) {
  std::vector<size_t> v;
  size_t iFrom = 0;
  for (const std::string& strPart : vParts) {
    const size_t i = strAll.find(strPart, iFrom);
    v.push_back(i);
    if (i == std::string::npos) break;
    iFrom = i + strPart.size();
  }
  return v;
}

size_t CountOf(const std::string& strText, const std::string& strWord) {
  size_t c = 0;
  for (size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1)) ++c;
  return c;
}

struct ThreeFiles {
  std::string strA = Pattern(6000, 1);  // 8000 Hz mono
  std::string strB = Pattern(4000, 2);  // 8000 Hz mono
  std::string strC = Pattern(8000, 3);  // 11025 Hz stereo
  void Write(const RecordChild& child) const {
    WriteWholeFile(child.Path("a.wav"), Wav(16, 8000, 1, strA));
    WriteWholeFile(child.Path("b.wav"), Wav(16, 8000, 1, strB));
    WriteWholeFile(child.Path("c.wav"), Wav(16, 11025, 2, strC));
  }
};

// Every file word plays, in order, each in its own format (a and b on one
// setup of the device); --device wins over the device list.
TEST(PlayFileList, EveryFilePlaysInOrder) {
  RecordChild child;
  ThreeFiles files;
  files.Write(child);
  child.Start({"--device=" + AppendDevice(child), child.Path("a.wav"), child.Path("b"),
               child.Path("c.wav")},
              {kTestConf, "SONILO_AUDIO_DEVICES=hw:99"});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strOut = ReadWholeFile(child.Path("out.raw"));
  for (size_t i : Positions(strOut, {files.strA, files.strB, files.strC}))
    EXPECT_NE(i, std::string::npos) << "a file's bytes are missing or out of order";
  const std::string strTrace = child.Trace();
  EXPECT_EQ(CountOf(strTrace, "setup mode=play rate=8000 channels=1"), 1u) << strTrace;
  EXPECT_EQ(CountOf(strTrace, "setup mode=play rate=11025 channels=2"), 1u) << strTrace;
  EXPECT_LT(strTrace.find("rate=8000"), strTrace.find("rate=11025")) << strTrace;
  EXPECT_NE(strTrace.find("name=" + AppendDevice(child)), std::string::npos) << strTrace;
}

// A file that cannot be played is said and skipped; the others play, and the
// run ends with 232.
TEST(PlayFileList, ABadFileInTheMiddleIsSkipped) {
  RecordChild child;
  ThreeFiles files;
  files.Write(child);
  WriteWholeFile(child.Path("bad.wav"), "RIFF junk, no wave file at all");
  child.Start({"--device", AppendDevice(child), child.Path("a.wav"), child.Path("bad.wav"),
               child.Path("missing.wav"), child.Path("c.wav")},
              {kTestConf});
  EXPECT_EQ(child.Wait(30), 232) << child.Stderr();
  const std::string strErr = child.Stderr();
  EXPECT_NE(strErr.find("bad.wav"), std::string::npos) << strErr;
  EXPECT_NE(strErr.find("missing.wav"), std::string::npos) << strErr;
  const std::string strOut = ReadWholeFile(child.Path("out.raw"));
  for (size_t i : Positions(strOut, {files.strA, files.strC}))
    EXPECT_NE(i, std::string::npos) << "the good files play around the bad ones";
}

// Names with double quotes, blanks and quote-blank pairs are one argument
// each, whatever they hold.
TEST(PlayFileList, AnyFileNamePlays) {
  RecordChild child;
  const std::string strData = Pattern(3000, 4);
  const std::vector<std::string> vNames = {"12\" mix.wav", "it's \"quoted\".wav", "\"q\".wav",
                                           "a\"\"b c.wav"};
  std::vector<std::string> vArgs = {"--device=" + AppendDevice(child)};
  for (const std::string& strName : vNames) {
    WriteWholeFile(child.Path(strName), Wav(16, 8000, 1, strData));
    vArgs.push_back(child.Path(strName));
  }
  child.Start(vArgs, {kTestConf});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strOut = ReadWholeFile(child.Path("out.raw"));
  EXPECT_EQ(Positions(strOut, {strData, strData, strData, strData}).size(), 4u);
  for (size_t i : Positions(strOut, {strData, strData, strData, strData}))
    EXPECT_NE(i, std::string::npos) << child.Stderr();
}

// A recording keeps one file word.
TEST(PlayFileList, RecordingTakesOneFile) {
  RecordChild child;
  child.Start({"/r", "/ct:0.1", child.Path("one"), "two"},
              {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
  EXPECT_EQ(child.Wait(30), 2);
  EXPECT_NE(ReadWholeFile(child.Path("stdout")).find("unexpected argument \"two\""), std::string::npos);
}

// A device name that does not open: one line that names it and points to
// the list; 232.
TEST(PlayDeviceName, AWrongNameSaysSoInOneLine) {
  RecordChild child;
  WriteWholeFile(child.Path("a.wav"), Wav(16, 8000, 1, Pattern(1000, 5)));
  for (const std::vector<std::string>& vArgs :
       {std::vector<std::string>{"--device=no_such_pcm", child.Path("a.wav")},
        std::vector<std::string>{"/r", "/ct:0.1", "--device", "no_such_pcm", child.Path("rec")}}) {
    child.Start(vArgs, {kTestConf});
    EXPECT_EQ(child.Wait(30), 232);
    const std::string strErr = child.Stderr();
    const std::string strWant = "audio device \"no_such_pcm\" does not open";
    const size_t i = strErr.find(strWant);
    ASSERT_NE(i, std::string::npos) << strErr;
    const size_t iEnd = strErr.find('\n', i);
    ASSERT_NE(iEnd, std::string::npos);
    EXPECT_NE(strErr.substr(i, iEnd - i).find("--list-devices"), std::string::npos) << strErr;
  }
  child.Start({"--device", child.Path("a.wav")}, {kTestConf});  // the file word is taken as the name
  EXPECT_EQ(child.Wait(30), 2);
  child.Start({child.Path("a.wav"), "--device"}, {kTestConf});
  EXPECT_EQ(child.Wait(30), 2);
  EXPECT_NE(ReadWholeFile(child.Path("stdout")).find("missing argument after \"--device\""),
            std::string::npos);
}

TEST(PlayDeviceName, ListShowsTheConfiguredDevices) {
  RecordChild child;
  child.Start({"--list-devices"}, {kTestConf});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strOut = ReadWholeFile(child.Path("stdout"));
  EXPECT_NE(strOut.find("test_out\n    Sonilo tests: playback into a file\n"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("test_in\n    Sonilo tests: capture from a file\n"), std::string::npos) << strOut;
}

}  // namespace
