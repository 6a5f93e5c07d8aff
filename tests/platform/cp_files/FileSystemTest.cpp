// DosQueryFSInfo(Path), DosQueryCurrentDisk, DosQueryCurrentDir,
// DosQueryHType.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "TempDir.h"
#include "os2cp.h"

namespace {

// Compares the answers about file systems, directories and handles with what POSIX calls say of
// the same things, such as statvfs, getcwd and descriptors opened directly. FreeBytes turns units,
// sectors and bytes into one 64-bit byte count, widening the first factor so that the product is
// not cut, for the comparison with statvfs. Two further tests compare a pair of Dos answers with
// each other. The current-directory test changes the working directory of the whole process and
// has to put it back.
unsigned long long FreeBytes(const FSALLOCATE& fsa) {
  return static_cast<unsigned long long>(fsa.cUnitAvail) * fsa.cSectorUnit * fsa.cbSector;
}

TEST(DosQueryFSInfoPath, AnswersForTmpLikeStatvfs) {
  struct statvfs vfs;
  ASSERT_EQ(0, statvfs("/tmp", &vfs));
  FSALLOCATE fsa{};
  ASSERT_EQ(NO_ERROR, DosQueryFSInfoPath("/tmp", FSIL_ALLOC, &fsa, sizeof fsa));
  // Unary plus makes a temporary of the field. The test macros bind their arguments by reference,
  // which a packed struct member would not allow.
  EXPECT_GT(+fsa.cbSector, 0u);
  EXPECT_GT(+fsa.cUnit, 0u);
  EXPECT_LE(+fsa.cUnitAvail, +fsa.cUnit);
  // f_bavail counts blocks of f_frsize bytes that are open to unprivileged users.
  unsigned long long expected = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  // Free space changes while tests run; 64 MiB of slack, and the halving of
  // counts above 32 bits loses at most a unit.
  unsigned long long got = FreeBytes(fsa);
  // Subtracts the smaller from the larger, since an unsigned difference below zero would wrap to a
  // huge number.
  EXPECT_LT(got > expected ? got - expected : expected - got, 64ull << 20);
}

TEST(DosQueryFSInfoPath, MissingFileBelowAnExistingDirectoryUsesTheDirectory) {
  TempDir dir;
  FSALLOCATE a{}, b{};
  ASSERT_EQ(NO_ERROR, DosQueryFSInfoPath(dir.Path().c_str(), FSIL_ALLOC, &a, sizeof a));
  // Neither "new" nor "deeper" exists, so the answer has to come from the nearest directory above
  // that does.
  ASSERT_EQ(NO_ERROR, DosQueryFSInfoPath(dir.File("new/deeper/take.wav").c_str(), FSIL_ALLOC, &b, sizeof b));
  // Free units are left out of the comparison, as they may change between the two calls.
  EXPECT_EQ(+a.idFileSystem, +b.idFileSystem);
  EXPECT_EQ(+a.cUnit, +b.cUnit);
  EXPECT_EQ(+a.cbSector, +b.cbSector);
}

TEST(DosQueryFSInfoPath, Refusals) {
  FSALLOCATE fsa{};
  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryFSInfoPath("/tmp", FSIL_ALLOC, &fsa, 17));
  EXPECT_EQ(ERROR_INVALID_LEVEL, DosQueryFSInfoPath("/tmp", 7, &fsa, sizeof fsa));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryFSInfoPath(nullptr, FSIL_ALLOC, &fsa, sizeof fsa));
  // Root passes permission checks, so a directory of mode 0 would not stop it.
  if (geteuid() != 0) {
    TempDir dir;
    std::string locked = dir.File("locked");
    ASSERT_EQ(0, mkdir(locked.c_str(), 0));
    // Looking up x fails for lack of permission, not because it is missing, so no parent directory
    // answers in its place.
    EXPECT_EQ(ERROR_INVALID_DRIVE, DosQueryFSInfoPath((locked + "/x/y").c_str(), FSIL_ALLOC, &fsa, sizeof fsa));
    chmod(locked.c_str(), 0700);
  }
}

TEST(DosQueryFSInfo, DrivesAnswerForTheCurrentDirectory) {
  FSALLOCATE a{}, b{};
  ASSERT_EQ(NO_ERROR, DosQueryFSInfo(0, FSIL_ALLOC, &a, sizeof a));
  // Drive 3 is the current disk, as DosQueryCurrentDisk reports below, and 0 stands for the
  // current one. 27 lies beyond the 26 drive letters.
  ASSERT_EQ(NO_ERROR, DosQueryFSInfo(3, FSIL_ALLOC, &b, sizeof b));
  EXPECT_EQ(+a.idFileSystem, +b.idFileSystem);
  EXPECT_EQ(ERROR_INVALID_DRIVE, DosQueryFSInfo(27, FSIL_ALLOC, &a, sizeof a));
}

TEST(DosQueryCurrentDir, IsTheWorkingDirectoryWithoutLeadingSlash) {
  TempDir dir;
  char saved[4096];
  ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(dir.Path().c_str()));
  char real[4096];
  ASSERT_NE(nullptr, getcwd(real, sizeof real));
  BYTE buf[4096];
  ULONG cb = sizeof buf;
  // Answers are collected here and checked after the old directory is back, because a failing
  // ASSERT leaves the test at once.
  APIRET rc = DosQueryCurrentDir(0, buf, &cb);
  ULONG cbSmall = 4;
  // Uses the upper half of buf, so that the first answer stays intact for the comparison.
  APIRET rcSmall = DosQueryCurrentDir(0, buf + 2048, &cbSmall);
  ASSERT_EQ(0, chdir("/"));
  ULONG cbRoot = 10;
  BYTE root[10];
  APIRET rcRoot = DosQueryCurrentDir(0, root, &cbRoot);
  ASSERT_EQ(0, chdir(saved));

  ASSERT_EQ(NO_ERROR, rc);
  EXPECT_STREQ(real + 1, reinterpret_cast<char*>(buf));
  // For "/tmp/ab" the answer is "tmp/ab": 6 characters and a terminator make 7, the length of the
  // original.
  EXPECT_EQ(strlen(real), cb);  // length without "/" plus the terminator
  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, rcSmall);
  // The refused call stores the size needed, so a caller can try again with enough room.
  EXPECT_EQ(strlen(real), cbSmall);
  EXPECT_EQ(NO_ERROR, rcRoot);
  EXPECT_STREQ("", reinterpret_cast<char*>(root));
  ULONG disk = 0, logical = 0;
  EXPECT_EQ(NO_ERROR, DosQueryCurrentDisk(&disk, &logical));
  EXPECT_EQ(3u, disk);
  // One bit per drive, beginning with A: drive 3 is 1 << 2 = 4.
  EXPECT_EQ(4u, logical);
}

TEST(DosQueryHType, FileDeviceAndPipe) {
  TempDir dir;
  WriteFile(dir.File("f"), "x");
  int fdFile = open(dir.File("f").c_str(), O_RDONLY);
  int fdNull = open("/dev/null", O_WRONLY);
  int afd[2];
  ASSERT_EQ(0, pipe(afd));
  int asock[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, asock));
  int fdMaster = -1, fdTerminal = -1;
  // A terminal of the test's own, as the standard handles may be redirected.
  ASSERT_EQ(0, openpty(&fdMaster, &fdTerminal, nullptr, nullptr, nullptr));
  struct Case {
    int fd;
    ULONG type;
    ULONG attr;
  } cases[] = {{fdFile, HANDTYPE_FILE, 0},
               {fdNull, HANDTYPE_DEVICE, 0x8004},
               {afd[0], HANDTYPE_PIPE, 0},
               {asock[1], HANDTYPE_PIPE, 0},
               {fdTerminal, HANDTYPE_DEVICE, 0x8003}};
  for (const Case& c : cases) {
    ULONG type = 99, attr = 99;
    EXPECT_EQ(NO_ERROR, DosQueryHType(static_cast<HFILE>(c.fd), &type, &attr)) << c.fd;
    EXPECT_EQ(c.type, type) << c.fd;
    EXPECT_EQ(c.attr, attr) << c.fd;
  }
  for (int fd : {fdFile, fdNull, afd[0], afd[1], asock[0], asock[1], fdMaster, fdTerminal}) close(fd);
  ULONG type = 0, attr = 0;
  // Nothing was opened since the loop closed fdFile, so its number is still unused.
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosQueryHType(static_cast<HFILE>(fdFile), &type, &attr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryHType(1, nullptr, &attr));
}

}  // namespace
