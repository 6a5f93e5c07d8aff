// The option rows against what the user reads and what the options do: the
// README's option tables and the manual page's OPTIONS section name every
// row and no other option, the usage screen's option lines are the rows'
// usage lines, and the options that switch recording on are the ones the
// implication column marks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Arg.h"
#include "OptionLoop.h"
#include "OptionTable.h"
#include "Usage.h"

namespace {

std::string Content(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "/cfn:d" is "/cfn", "--device=NAME" and "--device NAME" are "--device".
std::string OptionWord(const std::string& strToken) {
  return strToken.substr(0, strToken.find_first_of(":= "));
}

// Every name of every row, as written.
std::set<std::string> RowNames() {
  std::set<std::string> names;
  for (const OPTIONROW& row : aOptionRows)
    for (PCSZ psz : row.apszNames)
      if (psz) names.insert(psz);
  return names;
}

// The option words of a document, each with where it stands there.
typedef std::map<std::string, std::string> Words;

void ExpectSameNames(const Words& words, const char* pszDocument) {
  const std::set<std::string> rows = RowNames();
  for (const std::string& strName : rows)
    EXPECT_EQ(words.count(strName), 1u) << strName << " is a row but not in " << pszDocument;
  for (const auto& word : words)
    EXPECT_EQ(rows.count(word.first), 1u)
        << word.first << " (" << word.second << ") of " << pszDocument << " is no row";
}

// The first cells of the tables headed "| option |" of the "Usage" section
// (the simulated device's options of "Settings" are no program options):
// each `token` there.
Words ReadmeOptionWords(const std::string& strDoc, int* pcTables) {
  Words words;
  const size_t iBegin = strDoc.find("\n## Usage\n");
  if (iBegin == std::string::npos) return words;
  const size_t iEnd = strDoc.find("\n## ", iBegin + 1);
  std::istringstream in(strDoc.substr(iBegin, iEnd - iBegin));
  bool fInTable = false;
  int iLine = 0;
  for (std::string strLine; std::getline(in, strLine);) {
    ++iLine;
    if (strLine.rfind("| option |", 0) == 0) {
      fInTable = true;
      ++*pcTables;
      continue;
    }
    if (strLine.rfind("|", 0) != 0) fInTable = false;
    if (!fInTable || strLine.rfind("| ---", 0) == 0) continue;
    const std::string strCell = strLine.substr(1, strLine.find('|', 1) - 1);
    for (size_t i = strCell.find('`'); i != std::string::npos; i = strCell.find('`', i + 1)) {
      const size_t iEnd = strCell.find('`', i + 1);
      if (iEnd == std::string::npos) break;
      words[OptionWord(strCell.substr(i + 1, iEnd - i - 1))] = "Usage line " + std::to_string(iLine);
      i = iEnd;
    }
  }
  return words;
}

// The heads of the ".TP" entries of the OPTIONS section (".B /r",
// ".BI /f: n", ".BR /sp \", \" /sl", ".BI \\-\\-device= NAME ..."): the words
// that begin with "/" or "--".
Words ManualOptionWords(const std::string& strDoc) {
  Words words;
  const size_t iBegin = strDoc.find(".SH OPTIONS");
  if (iBegin == std::string::npos) return words;
  const size_t iEnd = strDoc.find("\n.SH ", iBegin + 1);
  std::istringstream in(strDoc.substr(iBegin, iEnd - iBegin));
  bool fAfterTp = false;
  for (std::string strLine; std::getline(in, strLine);) {
    const bool fHead = fAfterTp;
    fAfterTp = strLine.rfind(".TP", 0) == 0;
    if (!fHead) continue;
    std::string strText;
    for (size_t i = strLine.find(' ') + 1; i < strLine.size() && i != 0; ++i) {
      if (strLine[i] == '\\' && i + 1 < strLine.size()) {
        if (strLine[i + 1] == '-') strText += '-';
        i += strLine[i + 1] == 'f' ? 2 : 1;  // "\-" or a font change "\fB"
      } else {
        strText += strLine[i] == '"' || strLine[i] == ',' ? ' ' : strLine[i];
      }
    }
    std::istringstream words_in(strText);
    for (std::string strToken; words_in >> strToken;)
      if (strToken[0] == '/' || strToken.rfind("--", 0) == 0) words[OptionWord(strToken)] = strLine;
  }
  return words;
}

TEST(OptionRows, ReadmeTablesNameEveryRowAndNoOther) {
  const std::string strDoc = Content(SONILO_README);
  ASSERT_FALSE(strDoc.empty());
  int cTables = 0;
  const Words words = ReadmeOptionWords(strDoc, &cTables);
  EXPECT_EQ(cTables, 3);  // recording, times, playing and the rest
  ExpectSameNames(words, "the README's option tables");
}

TEST(OptionRows, ManualEntriesNameEveryRowAndNoOther) {
  const std::string strDoc = Content(SONILO_MAN_PAGE);
  ASSERT_FALSE(strDoc.empty());
  ExpectSameNames(ManualOptionWords(strDoc), "the manual's OPTIONS section");
}

// Each row's usage lines stand once on the screen, and every line there that
// begins with an option begins the usage lines of that option's row.
TEST(OptionRows, UsageScreenOptionLinesAreTheRows) {
  ::testing::internal::CaptureStdout();
  ShowUsage(nullptr);
  const std::string strScreen = ::testing::internal::GetCapturedStdout();
  size_t cUsage = 0;
  for (const OPTIONROW& row : aOptionRows) {
    if (!row.pszUsage) continue;
    ++cUsage;
    const std::string strUsage = row.pszUsage;
    const size_t i = strScreen.find(strUsage);
    EXPECT_NE(i, std::string::npos) << strUsage;
    EXPECT_EQ(strScreen.find(strUsage, i + 1), std::string::npos) << strUsage;
    const std::string strWord = OptionWord(strUsage);
    EXPECT_TRUE(strWord == row.apszNames[0] || (row.apszNames[1] && strWord == row.apszNames[1]))
        << strUsage << " is not the line of " << row.apszNames[0];
  }
  EXPECT_EQ(cUsage, 33u);
  size_t cOptionLines = 0;
  for (size_t i = 0; i < strScreen.size(); i = strScreen.find('\n', i) + 1) {
    const std::string strLine = strScreen.substr(i, strScreen.find('\n', i) - i);
    if (strLine.empty() || (strLine[0] != '/' && strLine.rfind("--", 0) != 0)) continue;
    ++cOptionLines;
    const OPTIONROW* pRow = FindOptionRow(OptionWord(strLine).c_str());
    ASSERT_NE(pRow, nullptr) << strLine;
    ASSERT_NE(pRow->pszUsage, nullptr) << strLine;
    EXPECT_EQ(strScreen.compare(i, std::string(pRow->pszUsage).size(), pRow->pszUsage), 0) << strLine;
  }
  EXPECT_EQ(cOptionLines, cUsage);
}

// Every option of the parser's table on its own before a file name: the
// ones that switch recording on, as the usage text's "implicate /r" and the
// README say, and nothing else.
TEST(OptionRows, OptionsThatImplyRecording) {
  const std::set<std::string> recording = {"/r",  "/8",   "/u",   "/a",   "/f",   "/m",
                                           "/d",  "/rb",  "/np",  "/t",   "/max", "/app",
                                           "/nyc", "/nrc", "/ycl", "/o",   "/en",  "/cfn"};
  size_t cImplying = 0;
  size_t cChecked = 0;
  for (const OPTIONROW& row : aOptionRows) {
    cImplying += row.fImpliesRecord;
    if (row.ulStage != OPTSTAGE_PARSER || !row.apszNames[0]) continue;
    for (PCSZ pszName : row.apszNames) {
      if (!pszName) continue;
      const ULONG ulKind = row.ulType & KArgTypMask;
      std::string strLine = pszName;
      if (!(row.ulType & KArgOptional) && ulKind == KArgTypNum) strLine += ":1";
      if (!(row.ulType & KArgOptional) && ulKind == KArgTypTime) strLine += ":1";
      if (!(row.ulType & KArgOptional) && ulKind == KArgTypStr) strLine += ":line";
      strLine += " x";
      SCOPED_TRACE(strLine);
      CRunSettings rs;
      ::testing::internal::CaptureStdout();  // "/?" shows the usage screen
      CYmArg arg(aOptionTable, OPTION_TABLE_COUNT, strLine.c_str());
      ApplyOptions(arg, rs);
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(rs.fRecord, recording.count(pszName)) << pszName;
      EXPECT_STREQ(rs.szFileName, "x");
      ++cChecked;
    }
  }
  EXPECT_EQ(cChecked, OPTION_TABLE_COUNT - 1);  // all but the file name
  EXPECT_EQ(cImplying, recording.size());
}

}  // namespace
