// The option rows against what the user reads and what the options do: the
// README's option tables and the manual page's OPTIONS section name every
// row and no other option, the usage screen's option lines are the rows'
// usage lines, and the options that switch recording on are the ones the
// implication column marks.
#include <gtest/gtest.h>

#include <cctype>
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
      const std::string strToken = strCell.substr(i + 1, iEnd - i - 1);
      words[OptionWord(strToken)] = "Usage line " + std::to_string(iLine);
      i = iEnd;
    }
  }
  return words;
}

// The text of a manual line after its macro (".B", ".BR", ...), with "\-"
// as "-", font changes ("\fB") dropped and quotes and commas as blanks.
std::string ManualText(const std::string& strLine) {
  std::string strText;
  const size_t iBegin = strLine.find(' ');
  if (iBegin == std::string::npos) return strText;
  for (size_t i = iBegin + 1; i < strLine.size(); ++i) {
    if (strLine[i] == '\\' && i + 1 < strLine.size()) {
      if (strLine[i + 1] == '-') strText += '-';
      i += strLine[i + 1] == 'f' ? 2 : 1;
    } else {
      strText += strLine[i] == '"' || strLine[i] == ',' ? ' ' : strLine[i];
    }
  }
  return strText;
}

// The words of a text that begin with "/" or "--", each cut at ":" or "=".
void AddOptionWords(const std::string& strText, const std::string& strWhere, Words* pWords) {
  std::istringstream in(strText);
  for (std::string strToken; in >> strToken;)
    if (strToken[0] == '/' || strToken.rfind("--", 0) == 0)
      (*pWords)[OptionWord(strToken)] = strWhere;
}

// The heads of the ".TP" entries of the OPTIONS section (".B /r",
// ".BI /f: n", ".BR /sp \", \" /sl", ".BI \\-\\-device= NAME ...").
Words ManualOptionWords(const std::string& strDoc) {
  Words words;
  const size_t iBegin = strDoc.find(".SH OPTIONS");
  if (iBegin == std::string::npos) return words;
  const size_t iEnd = strDoc.find("\n.SH ", iBegin + 1);
  std::istringstream in(strDoc.substr(iBegin, iEnd - iBegin));
  bool fAfterTp = false;
  for (std::string strLine; std::getline(in, strLine);) {
    if (fAfterTp) AddOptionWords(ManualText(strLine), strLine, &words);
    fAfterTp = strLine.rfind(".TP", 0) == 0;
  }
  return words;
}

// The options that the documents say the usage text leaves out: the
// README's sentence and the manual's list after "Options that the usage
// text leaves out:".
Words ReadmeLeftOut(const std::string& strDoc) {
  Words words;
  const size_t iBegin = strDoc.find("The usage text leaves out ");
  if (iBegin == std::string::npos) return words;
  std::string strText = strDoc.substr(iBegin, strDoc.find("\n\n", iBegin) - iBegin);
  for (char& ch : strText)
    if (ch == '`' || ch == ',' || ch == '.') ch = ' ';
  AddOptionWords(strText, "README", &words);
  return words;
}

Words ManualLeftOut(const std::string& strDoc) {
  Words words;
  const size_t iBegin = strDoc.find("Options that the usage text leaves out:\n");
  if (iBegin == std::string::npos) return words;
  std::istringstream in(strDoc.substr(iBegin));
  std::string strLine;
  std::getline(in, strLine);
  while (std::getline(in, strLine)) {
    if (strLine == "and") continue;
    if (strLine.rfind(".B", 0) != 0) break;
    AddOptionWords(ManualText(strLine), strLine, &words);
    if (strLine.back() == '.') break;  // ".BR \\-\\-quality ." ends the list
  }
  return words;
}

std::string UsageScreen() {
  ::testing::internal::CaptureStdout();
  ShowUsage(nullptr);
  return ::testing::internal::GetCapturedStdout();
}

// Whether the screen names the option anywhere ("/sp" but not "/sl").
bool NamedOnScreen(const std::string& strScreen, const std::string& strName) {
  for (size_t i = strScreen.find(strName); i != std::string::npos;
       i = strScreen.find(strName, i + 1)) {
    const char ch = i + strName.size() < strScreen.size() ? strScreen[i + strName.size()] : ' ';
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') return true;
  }
  return false;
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
  const std::string strScreen = UsageScreen();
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
    const std::string strUsage = pRow->pszUsage;
    EXPECT_EQ(strScreen.compare(i, strUsage.size(), strUsage), 0) << strLine;
  }
  EXPECT_EQ(cOptionLines, cUsage);
}

TEST(OptionRows, DocumentsNameWhatTheUsageScreenLeavesOut) {
  const std::string strScreen = UsageScreen();
  Words leftOut;
  for (const std::string& strName : RowNames())
    if (!NamedOnScreen(strScreen, strName)) leftOut[strName] = "";
  EXPECT_GE(leftOut.size(), 9u);  // "/sl" ... "/ExcSignal" at least
  const std::pair<const char*, Words> documents[] = {
      {"the README", ReadmeLeftOut(Content(SONILO_README))},
      {"the manual", ManualLeftOut(Content(SONILO_MAN_PAGE))},
  };
  for (const auto& document : documents) {
    for (const auto& name : leftOut)
      EXPECT_EQ(document.second.count(name.first), 1u)
          << name.first << " is not on the usage screen, " << document.first << " does not say so";
    for (const auto& word : document.second)
      EXPECT_EQ(leftOut.count(word.first), 1u)
          << word.first << ": " << document.first << " says the usage screen leaves it out";
  }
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
