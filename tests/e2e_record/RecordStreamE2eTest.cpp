// Recording into "-": a WAV stream on standard output that other tools read
// from a pipe (sizes all ones), with the real sizes when standard output is
// a regular file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RecordChild.h"

namespace {

const char kCounter[] = "SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast";
const size_t kHalfSecond = 22050 * 4;  // /ct:0.5 at 44100 Hz, 16-bit stereo

uint32_t Le32At(const std::string& s, size_t i) {
  uint32_t ul = 0;
  std::memcpy(&ul, s.data() + i, 4);
  return ul;
}

bool Have(const char* pszTool) {
  return std::system((std::string("command -v ") + pszTool + " >/dev/null 2>&1").c_str()) == 0;
}

// The program's stream through a shell pipe into strReader; true when every
// command of the pipe ended with 0.
bool RecordInto(const RecordChild& child, const std::string& strReader) {
  const std::string strCommand = "cd '" + child.Dir() + "' && set -o pipefail && " + kCounter +
                                 " '" SONILO_BIN "' /r /ct:0.5 - </dev/null 2>err | " + strReader;
  return std::system(("bash -c \"" + strCommand + "\"").c_str()) == 0;
}

TEST(RecordStream, ReadersOfAPipeGetTheCounter) {
  struct Reader {
    const char* pszTool;
    const char* pszCommand;  // reads the stream, leaves the samples in out.raw
  };
  const Reader aReaders[] = {
      {"sox", "sox -t wav - -t raw out.raw 2>/dev/null"},
      {"flac", "flac -s -f -o x.flac - 2>/dev/null && flac -s -d -f --force-raw-format "
               "--endian=little --sign=signed -o out.raw x.flac"},
  };
  for (const Reader& r : aReaders) {
    SCOPED_TRACE(r.pszTool);
    if (!Have(r.pszTool)) {
      ADD_FAILURE() << r.pszTool << " is not installed (scripts/install-deps)";
      continue;
    }
    RecordChild child;
    ASSERT_TRUE(RecordInto(child, r.pszCommand)) << ReadWholeFile(child.Path("err"));
    const std::string strRaw = ReadWholeFile(child.Path("out.raw"));
    ASSERT_EQ(strRaw.size(), kHalfSecond);
    EXPECT_TRUE(strRaw == CounterBytes(0, kHalfSecond)) << "the samples as the device gave them";
  }
}

TEST(RecordStream, APipeGetsAllOnesSizes) {
  RecordChild child;
  ASSERT_TRUE(RecordInto(child, "cat >piped.wav")) << ReadWholeFile(child.Path("err"));
  const std::string strWav = ReadWholeFile(child.Path("piped.wav"));
  ASSERT_EQ(strWav.size(), 44 + kHalfSecond);
  EXPECT_EQ(strWav.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(Le32At(strWav, 4), 0xFFFFFFFFu);
  EXPECT_EQ(strWav.compare(36, 4, "data"), 0);
  EXPECT_EQ(Le32At(strWav, 40), 0xFFFFFFFFu);
  EXPECT_TRUE(strWav.substr(44) == CounterBytes(0, kHalfSecond));
}

TEST(RecordStream, ARegularFileGetsTheRealSizes) {
  RecordChild child;
  child.Start({"/r", "/ct:0.5", "-"}, {kCounter});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strWav = ReadWholeFile(child.Path("stdout"));
  ASSERT_EQ(strWav.size(), 44 + kHalfSecond);
  EXPECT_EQ(Le32At(strWav, 4), 36 + kHalfSecond);
  EXPECT_EQ(Le32At(strWav, 40), kHalfSecond);
  EXPECT_EQ(Le32At(strWav, 24), 44100u);
  EXPECT_TRUE(strWav.substr(44) == CounterBytes(0, kHalfSecond));
  // No file of that name, no ".wav" file either.
  EXPECT_NE(std::system(("test -e '" + child.Path("-") + "' -o -e '" + child.Path("-.wav") + "'").c_str()), 0);
}

// "-" has no file to append to or to rename.
TEST(RecordStream, AppendAndNewNamesAreRefused) {
  for (const char* pszMode : {"/app", "/cfn"}) {
    RecordChild child;
    child.Start({"/r", pszMode, "-"}, {kCounter});
    EXPECT_EQ(child.Wait(30), 2) << pszMode;
  }
}

}  // namespace
