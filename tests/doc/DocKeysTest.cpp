// The key table against what documents the keys: the README's key table
// names every row and no key without one, the keys that the usage text
// names are rows with the command it says, and the legend's cells are
// filled from the rows.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "KeyTable.h"

namespace {

std::string Content(const char* pszPath) {
  std::ifstream in(pszPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Trim(const std::string& str) {
  const size_t i = str.find_first_not_of(' ');
  if (i == std::string::npos) return "";
  return str.substr(i, str.find_last_not_of(' ') - i + 1);
}

// The key names of the README's "### Keys" table: its first column split
// at commas, and "S T L R C Z" into its letters.
std::set<std::string> ReadmeKeys(const std::string& strReadme) {
  std::set<std::string> names;
  const size_t iSection = strReadme.find("\n### Keys\n");
  if (iSection == std::string::npos) return names;
  size_t i = strReadme.find("| --- | --- |\n", iSection);
  if (i == std::string::npos) return names;
  i = strReadme.find('\n', i) + 1;
  while (i < strReadme.size() && strReadme[i] == '|') {
    const size_t iEnd = strReadme.find('\n', i);
    const std::string strKeys = strReadme.substr(i + 1, strReadme.find(" |", i + 1) - i - 1);
    size_t iFrom = 0;
    for (;;) {
      const size_t iComma = strKeys.find(',', iFrom);
      const std::string strName = Trim(strKeys.substr(iFrom, iComma - iFrom));
      bool fLetters = strName.size() > 1;
      for (size_t k = 0; k < strName.size(); k++)
        if ((k % 2 == 1) != (strName[k] == ' ')) fLetters = false;
      if (fLetters) {
        for (size_t k = 0; k < strName.size(); k += 2) names.insert(strName.substr(k, 1));
      } else if (!strName.empty()) {
        names.insert(strName);
      }
      if (iComma == std::string::npos) break;
      iFrom = iComma + 1;
    }
    i = iEnd + 1;
  }
  return names;
}

TEST(DocKeys, TheReadmeListsEveryRowAndNoOtherKey) {
  const std::set<std::string> names = ReadmeKeys(Content(SONILO_README));
  ASSERT_FALSE(names.empty()) << "no key table in " << SONILO_README;
  std::set<std::string> rows;
  for (ULONG i = 0; i < cKeyTableRows; i++) {
    rows.insert(aKeyTable[i].pszName);
    EXPECT_EQ(names.count(aKeyTable[i].pszName), 1u)
        << "key " << aKeyTable[i].pszName << " is not in the README's key table";
  }
  EXPECT_EQ(rows.size(), cKeyTableRows) << "two rows with one name";
  for (const std::string& strName : names)
    EXPECT_EQ(rows.count(strName), 1u) << "the README names key " << strName << ", no row has it";
}

// The usage text as the program writes it to a pipe.
std::string UsageText() {
  std::string str;
  FILE* pf = popen("'" SONILO_BIN "' --help </dev/null 2>&1", "r");
  if (!pf) return str;
  char ach[4096];
  size_t cb;
  while ((cb = fread(ach, 1, sizeof ach, pf)) > 0) str.append(ach, cb);
  pclose(pf);
  return str;
}

const KeyRow* RowNamed(const std::string& strName) {
  for (ULONG i = 0; i < cKeyTableRows; i++)
    if (strName == aKeyTable[i].pszName) return &aKeyTable[i];
  return nullptr;
}

// "key N", "keys > and <": the names after "key" or "keys", up to the first
// word longer than one character other than "and".
std::vector<std::string> KeysNamed(const std::string& strText) {
  std::vector<std::string> names;
  for (size_t i = strText.find("key"); i != std::string::npos; i = strText.find("key", i + 3)) {
    size_t j = i + 3;
    if (j < strText.size() && strText[j] == 's') j++;
    if (j >= strText.size() || strText[j] != ' ') continue;
    for (;;) {
      const size_t iWord = j + 1;
      j = strText.find_first_of(" \n,", iWord);
      const std::string strWord = strText.substr(iWord, j - iWord);
      if (strWord == "and" && j != std::string::npos) continue;
      if (strWord.size() != 1) break;
      names.push_back(strWord);
      if (j == std::string::npos || strText[j] != ' ') break;
    }
  }
  return names;
}

TEST(DocKeys, TheUsageTextNamesRowsWithTheirCommands) {
  const std::string strUsage = UsageText();
  ASSERT_NE(strUsage.find("Syntax:"), std::string::npos) << strUsage;
  const std::vector<std::string> names = KeysNamed(strUsage);
  const std::vector<std::string> expected = {"N", ">", "<"};
  EXPECT_EQ(names, expected);
  const struct {
    const char* pszName;
    KeyCommand command;
  } aSaid[] = {{"N", KEYCMD_NEW_FILE}, {">", KEYCMD_NEXT_FILE}, {"<", KEYCMD_PREVIOUS_FILE}};
  for (const auto& said : aSaid) {
    const KeyRow* pRow = RowNamed(said.pszName);
    ASSERT_NE(pRow, nullptr) << said.pszName;
    EXPECT_EQ(pRow->command, said.command) << said.pszName;
  }
}

// Every cell of both legends has exactly one row that gives its text.
TEST(DocKeys, EveryLegendCellHasOneRow) {
  for (ULONG ulCell = 1; ulCell <= KEY_LEGEND_PLAY_CELLS; ulCell++) {
    int cTexts = 0;
    for (ULONG i = 0; i < cKeyTableRows; i++)
      if (aKeyTable[i].legend.ucPlayCell == ulCell && aKeyTable[i].legend.pszPlayKeys) {
        ++cTexts;
        EXPECT_NE(aKeyTable[i].legend.pszPlayAction, nullptr) << ulCell;
      }
    EXPECT_EQ(cTexts, 1) << "play legend cell " << ulCell;
  }
  for (ULONG ulCell = 1; ulCell <= KEY_LEGEND_RECORD_CELLS; ulCell++) {
    int cTexts = 0;
    for (ULONG i = 0; i < cKeyTableRows; i++)
      if (aKeyTable[i].legend.ucRecordCell == ulCell && aKeyTable[i].legend.pszRecord) ++cTexts;
    EXPECT_EQ(cTexts, 1) << "record legend cell " << ulCell;
  }
}

}  // namespace
