// Standard streams are known by how they were opened, never by their
// handle's number: a file that gets descriptor 1 (standard output closed)
// is still a file, closed as one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "File.h"
#include "TestDir.h"

namespace {

class FileStandard : public TestDir {};

// The data handle refers to what standard output was; standard output
// itself goes to standard error from then on (so no other text reaches the
// data), and both stay open.
TEST_F(FileStandard, ANamelessWriteOpenIsStandardOutputAndStaysOpen) {
  std::fflush(stdout);
  const int fdSaved = dup(1);
  ASSERT_GE(fdSaved, 0);
  struct stat stOut, stData, stErr, stNow;
  ASSERT_EQ(fstat(1, &stOut), 0);
  {
    CFile file;
    ASSERT_EQ(file.Open(nullptr, nullptr, _qword(0), OPEN_ACTION_CREATE_IF_NEW,
                        OPEN_ACCESS_WRITEONLY),
              NO_ERROR);
    EXPECT_FALSE(file.IsFile());
    ASSERT_EQ(fstat(static_cast<int>(file.Handle()), &stData), 0);
    EXPECT_TRUE(stData.st_dev == stOut.st_dev && stData.st_ino == stOut.st_ino)
        << "the data go where standard output went";
    ASSERT_EQ(fstat(2, &stErr), 0);
    ASSERT_EQ(fstat(1, &stNow), 0);
    EXPECT_TRUE(stNow.st_dev == stErr.st_dev && stNow.st_ino == stErr.st_ino)
        << "standard output is standard error now";
    EXPECT_EQ(file.Close(), NO_ERROR);
    EXPECT_NE(fcntl(static_cast<int>(file.Handle()), F_GETFD), -1) << "the data handle stays open";
    EXPECT_NE(fcntl(1, F_GETFD), -1) << "standard output stays open";
  }
  dup2(fdSaved, 1);
  close(fdSaved);
}

TEST_F(FileStandard, AFileOnDescriptorOneIsAFile) {
  std::fflush(stdout);
  const int fdSaved = dup(1);
  ASSERT_GE(fdSaved, 0);
  close(1);
  const std::string strPath = Path("take.wav");
  APIRET rc = NO_ERROR;
  HFILE hf = 0;
  bool fFile = false;
  {
    CFile file;
    rc = file.Open(strPath.c_str(), nullptr, _qword(0),
                   OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                   OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY);
    hf = file.Handle();
    fFile = file.IsFile();
    ULONG cb = 0;
    if (rc == NO_ERROR) file.Write("RIFF", 4, &cb);
    file.Close();
  }
  const bool fClosed = fcntl(1, F_GETFD) == -1;
  dup2(fdSaved, 1);
  close(fdSaved);
  ASSERT_EQ(rc, NO_ERROR);
  EXPECT_EQ(hf, 1u);
  EXPECT_TRUE(fFile);
  EXPECT_TRUE(fClosed) << "the file's descriptor is closed with it";
  std::ifstream in(strPath, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "RIFF");
}

}  // namespace
