// The manual page and the README's usage section name every option of the
// option table (the ones the usage text leaves out included), the trap
// report's switches and every exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Entry.h"
#include "File.h"
#include "OptionTable.h"
#include "Record.h"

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

TEST_P(DocOptions, DevicesAndFiles) {
  const std::string strDoc = Content(GetParam().pszPath);
  for (const char* psz : {"SONILO_AUDIO_DEVICES", "sim:", "pace=", "capture=", "play=", "again=",
                          "excread", "Pegel", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
    EXPECT_NE(strDoc.find(psz), std::string::npos) << psz << " in " << GetParam().pszPath;
}

// The statuses that the program ends with, from the code: each is a row of
// the README's exit-status table and an entry of the manual page's EXIT
// STATUS section, and nothing else is.
struct ExitStatus {
  std::string strStatus;  // as the documents write it
  std::string strAlso;    // a text of its row, "" for none
};

std::vector<ExitStatus> CodeStatuses() {
  // The run error's 1000 reaches the shell modulo 256, in the row of the
  // missing multimedia modules.
  static_assert(YM_EXIT_RUN_ERROR % 256 == YM_EXIT_NO_MULTIMEDIA);
  return {
      {"0", ""},
      {std::to_string(YM_EXIT_USAGE), "refused"},
      {std::to_string(YM_RECORD_RESULT_ESC), "Esc"},
      {std::to_string(YM_EXIT_NO_MULTIMEDIA), std::to_string(YM_EXIT_RUN_ERROR)},
      {"128+n", "SIGQUIT"},  // the layer's ending signals
      {"3", "trap report"},  // the trap handler's end
  };
}

std::string WithoutBlanks(std::string str) {
  str.erase(std::remove(str.begin(), str.end(), ' '), str.end());
  return str;
}

// "| status | when |" rows after "### Exit status": status and row text.
std::vector<std::pair<std::string, std::string>> ReadmeStatusRows(const std::string& strDoc) {
  std::vector<std::pair<std::string, std::string>> v;
  std::istringstream in(strDoc.substr(strDoc.find("### Exit status")));
  std::string strLine;
  std::getline(in, strLine);
  bool fTable = false;
  while (std::getline(in, strLine)) {
    if (strLine.rfind("|", 0) != 0) {
      if (fTable) break;
      continue;
    }
    fTable = true;
    const size_t iEnd = strLine.find('|', 1);
    const std::string strStatus = WithoutBlanks(strLine.substr(1, iEnd - 1));
    if (strStatus == "status" || strStatus.find("---") != std::string::npos) continue;
    v.emplace_back(strStatus, strLine.substr(iEnd + 1));
  }
  return v;
}

// ".TP" then ".B n" (or ".BI 128+ n") in the EXIT STATUS section.
std::vector<std::pair<std::string, std::string>> ManStatusEntries(const std::string& strDoc) {
  std::vector<std::pair<std::string, std::string>> v;
  const size_t iBegin = strDoc.find(".SH EXIT STATUS");
  const size_t iEnd = strDoc.find(".SH ", iBegin + 1);
  std::istringstream in(strDoc.substr(iBegin, iEnd - iBegin));
  bool fAfterTp = false;
  for (std::string strLine; std::getline(in, strLine);) {
    if (strLine.rfind(".TP", 0) == 0) {
      fAfterTp = true;
      continue;
    }
    if (fAfterTp) {
      const size_t iArg = strLine.find(' ');
      v.emplace_back(WithoutBlanks(strLine.substr(iArg + 1)), "");
    } else if (!v.empty()) {
      v.back().second += strLine + "\n";
    }
    fAfterTp = false;
  }
  return v;
}

TEST_P(DocOptions, ExitStatusesAreTheCodes) {
  const std::string strDoc = Content(GetParam().pszPath);
  ASSERT_FALSE(strDoc.empty()) << GetParam().pszPath;
  const bool fReadme = std::string(GetParam().pszName) == "readme";
  const auto rows = fReadme ? ReadmeStatusRows(strDoc) : ManStatusEntries(strDoc);
  const std::vector<ExitStatus> code = CodeStatuses();
  ASSERT_EQ(rows.size(), code.size()) << GetParam().pszPath;
  for (const ExitStatus& s : code) {
    SCOPED_TRACE(s.strStatus);
    size_t cRows = 0;
    for (const auto& row : rows) {
      if (row.first != s.strStatus) continue;
      ++cRows;
      EXPECT_NE(row.second.find(s.strAlso), std::string::npos) << row.second;
    }
    EXPECT_EQ(cRows, 1u) << "status " << s.strStatus << " in " << GetParam().pszPath;
  }
}

// The disk-full line's code, as the program writes it.
TEST_P(DocOptions, DiskFullCode) {
  const std::string strDoc = Content(GetParam().pszPath);
  const std::string strLine = "write error " + std::to_string(YM_DISKFULL_NO_SPACE) + ", disk full: ";
  EXPECT_NE(strDoc.find(strLine), std::string::npos) << strLine;
}

INSTANTIATE_TEST_SUITE_P(Documents, DocOptions, ::testing::ValuesIn(aDocuments),
                         [](const ::testing::TestParamInfo<Document>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
