// DosQueryFileInfo and DosQueryPathInfo: the two standard levels, the size
// cut of the 32-bit level, attributes, stamps, and the full-name level.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "TempDir.h"
#include "os2cp.h"

namespace {

// Queries files and directories in a temporary directory and compares the answers with known
// sizes, with stat and with a table of names. The first test works through an open handle and
// resizes the file between queries; the others pass paths. Full names are worked out from the text
// of the path, so their files need not exist.
TEST(DosQueryFileInfo, StandardLevelCutsSizesAbove4GiB) {
  TempDir dir;
  std::string path = dir.File("big");
  HFILE hf = 0;
  ULONG action = 0;
  const LONGLONG kSize = (4LL << 30) + 123;
  ASSERT_EQ(NO_ERROR, DosOpenL(path.c_str(), &hf, &action, kSize, 0, 0x12, OPEN_ACCESS_READWRITE, nullptr));

  FILESTATUS3 fs3{};
  ASSERT_EQ(NO_ERROR, DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof fs3));
  // The size is 2^32 + 123; keeping just the low 32 bits would report 123, so the largest value is
  // expected instead.
  EXPECT_EQ(0xFFFFFFFFu, +fs3.cbFile);
  FILESTATUS3L fsl{};
  ASSERT_EQ(NO_ERROR, DosQueryFileInfo(hf, FIL_STANDARDL, &fsl, 36));
  EXPECT_EQ(kSize, +fsl.cbFile);
  EXPECT_EQ(0u, +fsl.attrFile & FILE_DIRECTORY);

  ASSERT_EQ(NO_ERROR, DosSetFileSizeL(hf, 3000000000LL));
  ASSERT_EQ(NO_ERROR, DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof fs3));
  EXPECT_EQ(3000000000u, +fs3.cbFile);  // fits 32 bits unsigned: not cut

  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryFileInfo(hf, FIL_STANDARD, &fs3, 23));
  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryFileInfo(hf, FIL_STANDARDL, &fsl, 24));
  // The buffer is large enough here, so only the level can be refused.
  EXPECT_EQ(ERROR_INVALID_LEVEL, DosQueryFileInfo(hf, 3, &fsl, sizeof fsl));
  DosClose(hf);
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosQueryFileInfo(hf, FIL_STANDARD, &fs3, sizeof fs3));
}

TEST(DosQueryPathInfo, StampIsTheLocalWriteTime) {
  TempDir dir;
  std::string path = dir.File("stamp");
  WriteFile(path, "abc");
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  struct tm tm;
  localtime_r(&st.st_mtime, &tm);
  FILESTATUS3 fs{};
  ASSERT_EQ(NO_ERROR, DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs));
  EXPECT_EQ(3u, +fs.cbFile);
  // The date packs the day into 5 bits, the month into 4 and the years since 1980 above them.
  // tm_year counts from 1900, so 2024 is 124 - 80 = 44. Seconds are stored halved, so 59 becomes
  // 29.
  EXPECT_EQ(tm.tm_mday, +fs.fdateLastWrite.usDate & 31);
  EXPECT_EQ(tm.tm_mon + 1, +fs.fdateLastWrite.usDate >> 5 & 15);
  EXPECT_EQ(tm.tm_year - 80, +fs.fdateLastWrite.usDate >> 9);
  EXPECT_EQ(tm.tm_hour, +fs.ftimeLastWrite.usTime >> 11);
  EXPECT_EQ(tm.tm_min, +fs.ftimeLastWrite.usTime >> 5 & 63);
  EXPECT_EQ(tm.tm_sec / 2, +fs.ftimeLastWrite.usTime & 31);
}

TEST(DosQueryPathInfo, DirectoriesAndMissingPaths) {
  TempDir dir;
  FILESTATUS3 fs{};
  ASSERT_EQ(NO_ERROR, DosQueryPathInfo(dir.Path().c_str(), FIL_STANDARD, &fs, sizeof fs));
  EXPECT_TRUE(+fs.attrFile & FILE_DIRECTORY);
  // A missing last component and a missing directory before it give different errors.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, DosQueryPathInfo(dir.File("none").c_str(), FIL_STANDARD, &fs, sizeof fs));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, DosQueryPathInfo(dir.File("no/none").c_str(), FIL_STANDARD, &fs, sizeof fs));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryPathInfo(nullptr, FIL_STANDARD, &fs, sizeof fs));
}

struct FullNameCase {
  const char* in;
  const char* out;  // "$" stands for the current directory
};

// Exactly two leading slashes are kept, three become one, and ".." stops at the root.
const FullNameCase kFullNames[] = {
    {"/a/b/c", "/a/b/c"},
    {"/a//b/./c/", "/a/b/c"},
    {"/a/b/../c", "/a/c"},
    {"/../../x", "/x"},
    {"/", "/"},
    {"//server/share/f.wav", "//server/share/f.wav"},
    {"///a", "/a"},
    {"take.wav", "$/take.wav"},
    {"./sub/../take.wav", "$/take.wav"},
    {"no/such/dir/x.wav", "$/no/such/dir/x.wav"},
};

TEST(DosQueryPathInfo, FullNameTable) {
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  for (const FullNameCase& c : kFullNames) {
    std::string expected = c.out;
    // In the root directory the prefix is empty, as "/" plus "/take.wav" would double the slash.
    if (expected[0] == '$') expected = std::string(cwd == std::string("/") ? "" : cwd) + expected.substr(1);
    char buf[512];
    ASSERT_EQ(NO_ERROR, DosQueryPathInfo(c.in, FIL_QUERYFULLNAME, buf, sizeof buf)) << c.in;
    EXPECT_EQ(expected, buf) << c.in;
  }
}

TEST(DosQueryPathInfo, FullNameThatDoesNotFitIs111) {
  char buf[8];
  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryPathInfo("/abcdefgh", FIL_QUERYFULLNAME, buf, sizeof buf));
  // Seven characters and the terminating null fill the 8 bytes exactly.
  EXPECT_EQ(NO_ERROR, DosQueryPathInfo("/abcdef", FIL_QUERYFULLNAME, buf, sizeof buf));
  EXPECT_STREQ("/abcdef", buf);
}

}  // namespace
