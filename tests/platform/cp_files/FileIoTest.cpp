// DosRead, DosWrite, DosSetFilePtr(L), DosSetFileSize(L): contents,
// positions beyond 4 GiB on a sparse file, and the disk-full answer.
#include <gtest/gtest.h>

#include "ScopedTmpfs.h"
#include <sys/mount.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "os2cp.h"

namespace {

// Creates the file of a test and hands back its handle. A failed open is recorded with EXPECT,
// since ASSERT cannot be used in a function that returns a value, so the caller then goes on with
// whatever hf holds.
HFILE OpenNew(const std::string& path, ULONG mode = OPEN_ACCESS_READWRITE) {
  HFILE hf = 0;
  ULONG action = 0;
  EXPECT_EQ(NO_ERROR, DosOpen(path.c_str(), &hf, &action, 0, 0, 0x12, mode, nullptr));
  return hf;
}

TEST(DosWriteRead, RoundTripAndEndOfFile) {
  TempDir dir;
  HFILE hf = OpenNew(dir.File("a"));
  ULONG cb = 0;
  ASSERT_EQ(NO_ERROR, DosWrite(hf, "0123456789", 10, &cb));
  EXPECT_EQ(10u, cb);
  ULONG pos = 99;
  // The read that follows takes bytes 2 to 6 and leaves the pointer at 7.
  ASSERT_EQ(NO_ERROR, DosSetFilePtr(hf, 2, FILE_BEGIN, &pos));
  EXPECT_EQ(2u, pos);
  char buf[16] = {};
  ASSERT_EQ(NO_ERROR, DosRead(hf, buf, 5, &cb));
  EXPECT_EQ(5u, cb);
  EXPECT_EQ("23456", std::string(buf, 5));
  // Three back from the end of 10 bytes is 7, so the 16-byte read below gets only "789": a short
  // count still comes with NO_ERROR.
  ASSERT_EQ(NO_ERROR, DosSetFilePtr(hf, -3, FILE_END, &pos));
  EXPECT_EQ(7u, pos);
  ASSERT_EQ(NO_ERROR, DosRead(hf, buf, sizeof buf, &cb));
  EXPECT_EQ(3u, cb);
  // The pointer stands at 10 now. End of file shows as a count of 0, not as an error code.
  ASSERT_EQ(NO_ERROR, DosRead(hf, buf, sizeof buf, &cb));
  EXPECT_EQ(0u, cb);  // end of file
  // The pointer may stand past the end: 10 + 1 = 11 in a file of 10 bytes.
  ASSERT_EQ(NO_ERROR, DosSetFilePtr(hf, 1, FILE_CURRENT, &pos));
  EXPECT_EQ(11u, pos);
  // 11 - 20 would be -9, before the start of the file.
  EXPECT_EQ(ERROR_NEGATIVE_SEEK, DosSetFilePtr(hf, -20, FILE_CURRENT, &pos));
  EXPECT_EQ(ERROR_INVALID_FUNCTION, DosSetFilePtr(hf, 0, 7, &pos));
  DosClose(hf);
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosRead(hf, buf, 1, &cb));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosWrite(hf, buf, 1, &cb));
}

// The fault handler's calls: a positioned write leaves the file pointer
// where the writer stands, the size is the file's now, beyond 4 GiB too,
// and the owner check tells the user's own file from another's.
TEST(DosWriteAt, WritesInPlaceWithoutMovingThePointer) {
  TempDir dir;
  HFILE hf = OpenNew(dir.File("a"));
  ULONG cb = 0;
  ASSERT_EQ(NO_ERROR, DosWrite(hf, "0123456789", 10, &cb));
  // The pointer stands at 10 after the first write. This one replaces "23" at offset 2, and the
  // plain write after it shows that the pointer did not move.
  ASSERT_EQ(NO_ERROR, DosWriteAtL(hf, 2, "ab", 2, &cb));
  EXPECT_EQ(2u, cb);
  ASSERT_EQ(NO_ERROR, DosWrite(hf, "XY", 2, &cb));  // goes on at 10
  EXPECT_EQ("01ab456789XY", ReadFile(dir.File("a")));
  LONGLONG llSize = 0;
  ASSERT_EQ(NO_ERROR, DosQueryFileSizeL(hf, &llSize));
  EXPECT_EQ(12, llSize);
  // One byte at 5 GiB - 1 makes the size exactly 5 GiB; the gap after byte 12 is never written.
  ASSERT_EQ(NO_ERROR, DosWriteAtL(hf, (5LL << 30) - 1, "z", 1, &cb));
  ASSERT_EQ(NO_ERROR, DosQueryFileSizeL(hf, &llSize));
  EXPECT_EQ(5LL << 30, llSize);
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosWriteAtL(hf, -1, "z", 1, &cb));
  EXPECT_EQ(NO_ERROR, DosQueryFileOwned(hf));
  // Only root can give the file to another user, so the refusal is checked just where the change
  // of owner succeeds.
  if (::geteuid() == 0 && ::fchown(static_cast<int>(hf), 65534, 65534) == 0) {
    EXPECT_EQ(ERROR_ACCESS_DENIED, DosQueryFileOwned(hf));
  }
  DosClose(hf);
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosWriteAtL(0xFFFFFFF0u, 0, "z", 1, &cb));
  EXPECT_NE(NO_ERROR, DosQueryFileSizeL(hf, &llSize));
  EXPECT_NE(NO_ERROR, DosQueryFileOwned(hf));
}

TEST(DosWriteRead, WrongAccessIsRefused) {
  TempDir dir;
  HFILE hf = OpenNew(dir.File("w"), OPEN_ACCESS_WRITEONLY);
  char buf[4];
  // Starts at 7 so that the 0 below proves that the refused read set the count.
  ULONG cb = 7;
  EXPECT_EQ(ERROR_ACCESS_DENIED, DosRead(hf, buf, 4, &cb));
  EXPECT_EQ(0u, cb);
  DosClose(hf);
}

TEST(LargeFile, PositionsAndSizesBeyond4GiBOnASparseFile) {
  TempDir dir;
  std::string path = dir.File("big");
  HFILE hf = 0;
  ULONG action = 0;
  const LONGLONG k5G = 5LL << 30;
  ASSERT_EQ(NO_ERROR, DosOpenL(path.c_str(), &hf, &action, k5G, 0, 0x12, OPEN_ACCESS_READWRITE, nullptr));
  EXPECT_EQ(k5G, FileSize(path));

  LONGLONG pos = 0;
  // Ten bytes past the end: the write of two bytes there extends the file to 5 GiB + 12.
  ASSERT_EQ(NO_ERROR, DosSetFilePtrL(hf, k5G + 10, FILE_BEGIN, &pos));
  EXPECT_EQ(k5G + 10, pos);
  ULONG cb = 0;
  ASSERT_EQ(NO_ERROR, DosWrite(hf, "XY", 2, &cb));
  ASSERT_EQ(NO_ERROR, DosSetFilePtrL(hf, -2, FILE_CURRENT, &pos));
  EXPECT_EQ(k5G + 10, pos);
  char buf[2] = {};
  ASSERT_EQ(NO_ERROR, DosRead(hf, buf, 2, &cb));
  EXPECT_EQ("XY", std::string(buf, 2));
  ASSERT_EQ(NO_ERROR, DosSetFilePtrL(hf, 0, FILE_END, &pos));
  EXPECT_EQ(k5G + 12, pos);

  // The 32-bit call refuses a result beyond 2 GiB - 1 and keeps the position.
  ULONG ulPos = 0;
  EXPECT_EQ(ERROR_NEGATIVE_SEEK, DosSetFilePtr(hf, 0, FILE_END, &ulPos));
  // A move by 0 from the current position changes nothing and reports where the pointer stands.
  ASSERT_EQ(NO_ERROR, DosSetFilePtrL(hf, 0, FILE_CURRENT, &pos));
  EXPECT_EQ(k5G + 12, pos);

  // Grows the file from 5 GiB + 12 to 6 GiB; the 32-bit call then cuts it to 4096 bytes.
  ASSERT_EQ(NO_ERROR, DosSetFileSizeL(hf, 6LL << 30));
  EXPECT_EQ(6LL << 30, FileSize(path));
  ASSERT_EQ(NO_ERROR, DosSetFileSize(hf, 4096));
  EXPECT_EQ(4096, FileSize(path));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosSetFileSizeL(hf, -1));
  EXPECT_EQ(ERROR_NEGATIVE_SEEK, DosSetFilePtrL(hf, -1, FILE_BEGIN, &pos));
  DosClose(hf);
}

// A small tmpfs that fills up: the write answers 112 with what fit.
class FullFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Where the mount fails the test is skipped with the reason, as its body would otherwise try
    // to fill the file system that holds the directory.
    if (!tmpfs_.Mount(dir_.Path(), "size=1m", &why)) GTEST_SKIP() << why;
  }
  // Members are destroyed in reverse order of declaration, so this must stay ahead of the mount
  // that lies on it.
  TempDir dir_;
  ScopedTmpfs tmpfs_;  // unmounted before the directory goes
};

TEST_F(FullFileSystem, WriteAnswersDiskFullWithThePartialCount) {
  HFILE hf = OpenNew(dir_.File("fill"), OPEN_ACCESS_WRITEONLY);
  // 3 MiB against a file system of 1 MiB, so the write can fit only in part.
  std::vector<char> data(3 << 20, 'a');
  ULONG cb = 12345;
  APIRET rc = DosWrite(hf, data.data(), static_cast<ULONG>(data.size()), &cb);
  EXPECT_EQ(ERROR_DISK_FULL, rc);
  EXPECT_GT(cb, 0u);
  EXPECT_LE(cb, 1u << 20);
  // The count must match what reached the file, since a caller can tell only from it where the
  // data was cut off.
  EXPECT_EQ(static_cast<long long>(cb), FileSize(dir_.File("fill")));
  // Nothing more fits: 112 with a count of 0.
  EXPECT_EQ(ERROR_DISK_FULL, DosWrite(hf, data.data(), 4096, &cb));
  EXPECT_EQ(0u, cb);
  DosClose(hf);

  FSALLOCATE fsa{};
  ASSERT_EQ(NO_ERROR, DosQueryFSInfoPath(dir_.File("fill").c_str(), FSIL_ALLOC, &fsa, sizeof fsa));
  // Units, sectors per unit and bytes per sector multiply to the free bytes, in 64 bits through
  // the cast. Less than 4096 may be left, in line with the refused write of that size.
  EXPECT_LT(static_cast<unsigned long long>(+fsa.cUnitAvail) * +fsa.cSectorUnit * +fsa.cbSector, 4096ull);
}

}  // namespace
