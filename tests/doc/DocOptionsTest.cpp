// The manual page and the README's usage section name every option of the
// option table (the ones the usage text leaves out included), the trap
// report's switches and every exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "OptionTable.h"

namespace {

std::string Content(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Document {
  const char* pszName;
  const char* pszPath;
  const char* pszBefore;  // what precedes an option name there
};

void PrintTo(const Document& d, std::ostream* pos) { *pos << d.pszName; }

const Document aDocuments[] = {
    {"man", SONILO_MAN_PAGE, " /"},  // after a macro such as ".B" or ".BI"
    {"readme", SONILO_README, "`/"},
};

class DocOptions : public ::testing::TestWithParam<Document> {};

TEST_P(DocOptions, EveryOptionOfTheTable) {
  const std::string strDoc = Content(GetParam().pszPath);
  ASSERT_FALSE(strDoc.empty()) << GetParam().pszPath;
  size_t cNamed = 0;
  for (const YMARGENTRY& e : aOptionTable) {
    if (!e.pszName) continue;  // the file name
    ++cNamed;
    EXPECT_NE(strDoc.find(GetParam().pszBefore + std::string(e.pszName)), std::string::npos)
        << "/" << e.pszName << " is not documented in " << GetParam().pszPath;
  }
  EXPECT_EQ(cNamed, OPTION_TABLE_COUNT - 1);
  for (const char* psz : {"ExcDump", "ExcSignal"})
    EXPECT_NE(strDoc.find(GetParam().pszBefore + std::string(psz)), std::string::npos) << psz;
}

TEST_P(DocOptions, ExitStatusesAndDevices) {
  const std::string strDoc = Content(GetParam().pszPath);
  for (const char* psz : {"27", "232", "1000", "SONILO_AUDIO_DEVICES", "sim:", "pace=", "capture=",
                          "play=", "excread", "Pegel", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
    EXPECT_NE(strDoc.find(psz), std::string::npos) << psz << " in " << GetParam().pszPath;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocOptions, ::testing::ValuesIn(aDocuments),
                         [](const ::testing::TestParamInfo<Document>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
