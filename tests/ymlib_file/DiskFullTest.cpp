// The disk-full codes of CFile::Write: a full file system (a small tmpfs,
// root only), a file size limit with space to spare, a path that begins with
// "//", and standard output with no path.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "SmallTmpfsDir.h"
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "File.h"
#include "TestDir.h"
#include "os2cp.h"

namespace {

constexpr ULONG kCreate = OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kWrite = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE;

// Runs in the death test's child: one write of cbWrite bytes, whose code
// and count go to standard error for the parent to match.
[[noreturn]] void WriteAndReport(CFile& file, ULONG cbWrite) {
  std::vector<char> ach(cbWrite, 'a');
  ULONG cb = 12345;
  const APIRET rc = file.Write(ach.data(), cbWrite, &cb);
  std::fprintf(stderr, "rc=%lu written=%lu\n", static_cast<unsigned long>(rc),
               static_cast<unsigned long>(cb));
  std::fflush(stderr);
  _exit(0);
}

[[noreturn]] void WriteUnderSizeLimit(const std::string& strName) {
  const rlimit rl = {4096, 4096};
  if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
  CFile file;
  if (file.Open(strName.c_str(), nullptr, 0u, kCreate, kWrite) != NO_ERROR) _exit(3);
  WriteAndReport(file, 8192);
}

[[noreturn]] void WriteToFullStandardOutput() {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0 || ::dup2(fd, 1) < 0) _exit(2);
  CFile file;
  if (file.Open(nullptr, nullptr, 0u, kCreate, OPEN_ACCESS_WRITEONLY) != NO_ERROR) _exit(3);
  WriteAndReport(file, 100);
}

class DiskFull : public TestDir {};

TEST_F(DiskFull, FileSystemRefusesWithSpaceToSpare) {
  EXPECT_EXIT(WriteUnderSizeLimit(Path("limited")), ::testing::ExitedWithCode(0),
              "rc=50112 written=4096");
}

TEST_F(DiskFull, PathWithTwoLeadingSlashesCountsAsNetwork) {
  const std::string strName = "/" + Path("network");
  ASSERT_EQ(strName.substr(0, 2), "//");
  EXPECT_EXIT(WriteUnderSizeLimit(strName), ::testing::ExitedWithCode(0),
              "rc=30112 written=4096");
}

TEST_F(DiskFull, StandardOutputHasNoPath) {
  EXPECT_EXIT(WriteToFullStandardOutput(), ::testing::ExitedWithCode(0), "rc=40112 written=0");
}

TEST_F(DiskFull, EmptyWriteIsNotAFailure) {
  CFile file;
  ASSERT_EQ(file.Open(Path("empty").c_str(), nullptr, 0u, kCreate, kWrite), NO_ERROR);
  ULONG cb = 7;
  EXPECT_EQ(file.Write("", 0, &cb), NO_ERROR);
  EXPECT_EQ(cb, 0u);
}

class SmallTmpfs : public SmallTmpfsDir {};

TEST_F(SmallTmpfs, FullFileSystemGivesNoSpaceCode) {
  {
    CFile file;
    ASSERT_EQ(file.Open((mount_ + "/fill").c_str(), nullptr, 0u, kCreate, kWrite), NO_ERROR);
    const ULONG cbBig = 2u << 20;
    std::vector<char> ach(cbBig, 'r');
    ULONG cb = 0;
    EXPECT_EQ(file.Write(ach.data(), cbBig, &cb), YM_DISKFULL_NO_SPACE);
    EXPECT_GT(cb, 0u);
    EXPECT_LT(cb, cbBig);
    EXPECT_EQ(file.QuerySize(), _qword(cb)) << "the count is what reached the file";

    EXPECT_EQ(file.Write(ach.data(), 1, &cb), YM_DISKFULL_NO_SPACE);
    EXPECT_EQ(cb, 0u);

    // Space given back: writes succeed again.
    ASSERT_EQ(file.SetSize(0u), NO_ERROR);
    ASSERT_EQ(file.Seek(0u, FILE_BEGIN), _qword());
    EXPECT_EQ(file.Write(ach.data(), 4096, &cb), NO_ERROR);
    EXPECT_EQ(cb, 4096u);
  }
}

}  // namespace
