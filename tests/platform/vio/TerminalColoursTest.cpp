// The terminal's colour count from its terminfo entry or the table.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "TerminalColours.h"

namespace {

// A compiled entry in the 16-bit format with the given numbers.
std::vector<unsigned char> Entry(const std::string& strNames, int cBools,
                                 const std::vector<int>& numbers, unsigned uMagic = 0432) {
  std::vector<unsigned char> v;
  auto put16 = [&](int i) {
    v.push_back(static_cast<unsigned char>(i & 0xFF));
    v.push_back(static_cast<unsigned char>((i >> 8) & 0xFF));
  };
  put16(static_cast<int>(uMagic));
  put16(static_cast<int>(strNames.size() + 1));
  put16(cBools);
  put16(static_cast<int>(numbers.size()));
  put16(0);
  put16(0);
  v.insert(v.end(), strNames.begin(), strNames.end());
  v.push_back(0);
  for (int i = 0; i < cBools; ++i) v.push_back(1);
  if (v.size() % 2) v.push_back(0);
  for (int n : numbers) {
    if (uMagic == 01036) {
      put16(n & 0xFFFF);
      put16((n >> 16) & 0xFFFF);
    } else {
      put16(n);
    }
  }
  return v;
}

TEST(TerminalColours, ColorsOfACompiledEntry) {
  std::vector<int> numbers(15, -1);
  numbers[13] = 8;
  // An odd-sized names and bools part is padded to an even offset.
  std::vector<unsigned char> v = Entry("x|test", 3, numbers);
  EXPECT_EQ(vio::ColoursOfTerminfo(v.data(), v.size()), 8);
  numbers[13] = -1;  // absent: no colour
  v = Entry("x|test", 2, numbers);
  EXPECT_EQ(vio::ColoursOfTerminfo(v.data(), v.size()), 0);
  numbers[13] = 0x1000000;  // the 32-bit number format
  v = Entry("x", 1, numbers, 01036);
  EXPECT_EQ(vio::ColoursOfTerminfo(v.data(), v.size()), 0x1000000);
  v = Entry("x", 1, std::vector<int>(5, 1));  // too few numbers to reach colors
  EXPECT_EQ(vio::ColoursOfTerminfo(v.data(), v.size()), 0);
  v = Entry("x", 1, numbers);
  v[0] = 'X';  // not terminfo
  EXPECT_EQ(vio::ColoursOfTerminfo(v.data(), v.size()), -1);
  v = Entry("x", 1, numbers);
  EXPECT_EQ(vio::ColoursOfTerminfo(v.data(), 20), -1);  // cut short
}

TEST(TerminalColours, EntryFromTerminfoDirectoryThenTable) {
  char achDir[] = "/tmp/sonilo-terminfo-XXXXXX";
  ASSERT_NE(mkdtemp(achDir), nullptr);
  const std::string strDir = achDir;
  mkdir((strDir + "/f").c_str(), 0700);
  std::vector<int> numbers(15, -1);
  numbers[13] = 256;
  std::vector<unsigned char> v = Entry("fancy", 0, numbers);
  std::ofstream(strDir + "/f/fancy-mono", std::ios::binary)
      .write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
  setenv("TERMINFO", strDir.c_str(), 1);
  // The entry wins over the name's "mono".
  EXPECT_EQ(vio::TerminalColourCount("fancy-mono"), 256);
  unsetenv("TERMINFO");
  unlink((strDir + "/f/fancy-mono").c_str());
  rmdir((strDir + "/f").c_str());
  rmdir(strDir.c_str());
  // Types without an entry anywhere go by the table.
  EXPECT_EQ(vio::TerminalColourCount("nosuchterm-mono"), 0);
  EXPECT_EQ(vio::TerminalColourCount("nosuchterm"), 8);
  EXPECT_EQ(vio::TerminalColourCount(""), 0);
}

TEST(TerminalColours, SystemEntries) {
  if (access("/lib/terminfo/x/xterm-mono", R_OK) != 0 &&
      access("/usr/share/terminfo/x/xterm-mono", R_OK) != 0)
    GTEST_SKIP() << "no terminfo database";
  EXPECT_EQ(vio::TerminalColourCount("xterm-mono"), 0);
  EXPECT_EQ(vio::TerminalColourCount("vt100"), 0);
  EXPECT_EQ(vio::TerminalColourCount("xterm-256color"), 256);
  EXPECT_GE(vio::TerminalColourCount("xterm"), 8);
}

}  // namespace
