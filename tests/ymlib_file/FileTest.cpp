// CFile over real files: nameless opens, open actions, read, write, seek and
// size, the path field, and positions past 4 GiB in a sparse file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "File.h"
#include "TestDir.h"
#include "os2cp.h"

namespace {

constexpr ULONG kCreateNew = OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kOpenOrCreate = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kReplace = OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW;
constexpr ULONG kReadWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYWRITE;
constexpr ULONGLONG kGiB = 1ull << 30;

bool LargeFilesHidden() {
  const char* psz = std::getenv("SONILO_NO_LARGEFILE");
  return psz && std::strcmp(psz, "1") == 0;
}

class File : public TestDir {};

struct NamelessCase {
  const char* pszMode;
  ULONG fsOpenMode;
  APIRET rc;
  HFILE hFile;
};

// Keeps the test's standard output across a nameless write-only open, which
// turns handle 1 into standard error.
class SavedStdout {
 public:
  SavedStdout() : fd_(::dup(1)) {}
  ~SavedStdout() {
    ::dup2(fd_, 1);
    ::close(fd_);
  }

 private:
  int fd_;
};

// Whether two handles refer to the same open file.
bool SameFile(int fdA, int fdB) {
  struct stat a, b;
  return ::fstat(fdA, &a) == 0 && ::fstat(fdB, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

TEST_F(File, NamelessOpens) {
  const NamelessCase cases[] = {
      {"read-write is refused", OPEN_ACCESS_READWRITE, ERROR_INVALID_PARAMETER, 0},
      {"read-only stays on standard input", OPEN_ACCESS_READONLY, NO_ERROR, 0},
  };
  for (const NamelessCase& c : cases) {
    SCOPED_TRACE(c.pszMode);
    CFile file;
    ASSERT_EQ(file.Open(Path("held").c_str(), nullptr, 0u, kCreateNew, kReadWrite), NO_ERROR);
    ASSERT_GE(file.Handle(), 3u);
    ULONG ulAction = 77;
    EXPECT_EQ(file.Open(nullptr, &ulAction, 0u, kCreateNew, c.fsOpenMode | OPEN_SHARE_DENYNONE),
              c.rc);
    EXPECT_EQ(file.Handle(), c.hFile);
    EXPECT_EQ(ulAction, 77u) << "no action code for a nameless open";
    EXPECT_STREQ(file.Path(), "") << "no path is known for a standard stream";
    EXPECT_EQ(file.Close(), NO_ERROR);
    EXPECT_EQ(file.Handle(), c.hFile) << "Close leaves a standard stream attached";
    std::filesystem::remove(Path("held"));
  }
}

// Write-only without a name takes standard output over: the data goes
// through a handle of its own to where standard output went, and standard
// output itself goes to standard error from then on.
TEST_F(File, NamelessWriteTakesStandardOutputOver) {
  SavedStdout saved;
  const std::string strOut = Path("stdout.bin");
  const int fdOut = ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fdOut, 0);
  ASSERT_EQ(::dup2(fdOut, 1), 1);
  ::close(fdOut);
  CFile file;
  ULONG ulAction = 77;
  ASSERT_EQ(file.Open(nullptr, &ulAction, 0u, kCreateNew, OPEN_ACCESS_WRITEONLY), NO_ERROR);
  EXPECT_GE(file.Handle(), 3u);
  EXPECT_EQ(ulAction, 77u);
  EXPECT_TRUE(SameFile(1, 2)) << "standard output now goes to standard error";
  ULONG cb = 0;
  EXPECT_EQ(file.Write("data", 4, &cb), NO_ERROR);
  EXPECT_EQ(::write(1, "text", 4), 4);  // lands on standard error, not in the data
  EXPECT_EQ(file.Close(), NO_ERROR);
  EXPECT_EQ(std::filesystem::file_size(strOut), 4u);
}

TEST_F(File, StandardOutputStaysOpenAfterClose) {
  SavedStdout saved;
  {
    CFile file;
    ASSERT_EQ(file.Open(nullptr, nullptr, 0u, kCreateNew, OPEN_ACCESS_WRITEONLY), NO_ERROR);
    ULONG cb = 0;
    EXPECT_EQ(file.Write("", 0, &cb), NO_ERROR);
    EXPECT_EQ(file.Close(), NO_ERROR);
  }  // the destructor closes once more
  FILESTATUS3 fs{};
  EXPECT_NE(DosQueryFileInfo(1, FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_HANDLE)
      << "standard output must still be open";
}

TEST_F(File, OpenActionsReadWriteSeekAndSize) {
  const std::string strName = Path("data.bin");
  CFile file;
  ULONG ulAction = 0;
  ASSERT_EQ(file.Open(strName.c_str(), &ulAction, 0u, kCreateNew, kReadWrite), NO_ERROR);
  EXPECT_EQ(ulAction, static_cast<ULONG>(FILE_CREATED));
  EXPECT_GE(file.Handle(), 3u);

  ULONG cb = 0;
  EXPECT_EQ(file.Write("hello, world", 12, &cb), NO_ERROR);
  EXPECT_EQ(cb, 12u);
  EXPECT_EQ(file.Tell(), _qword(12u));
  EXPECT_EQ(file.QuerySize(), _qword(12u));
  EXPECT_EQ(file.Seek(7u, FILE_BEGIN), _qword(7u));
  char ach[16] = {};
  EXPECT_EQ(file.Read(ach, sizeof ach, &cb), NO_ERROR);
  EXPECT_EQ(cb, 5u);
  EXPECT_EQ(std::string(ach, cb), "world");
  EXPECT_EQ(file.Read(ach, sizeof ach, nullptr), NO_ERROR) << "the count may be left out";
  EXPECT_EQ(file.Seek(2u, FILE_BEGIN), _qword(2u));
  EXPECT_EQ(file.Seek(3u, FILE_CURRENT), _qword(5u));
  EXPECT_EQ(file.Seek(0u, FILE_END), _qword(12u));
  EXPECT_EQ(file.SetSize(4u), NO_ERROR);
  EXPECT_EQ(file.QuerySize(), _qword(4u));
  EXPECT_EQ(file.Close(), NO_ERROR);
  EXPECT_EQ(file.Handle(), 0u);
  EXPECT_EQ(file.Close(), NO_ERROR) << "closing twice is harmless";

  EXPECT_NE(file.Open(strName.c_str(), &ulAction, 0u, kCreateNew, kReadWrite), NO_ERROR)
      << "the file exists";
  EXPECT_EQ(file.Handle(), 0u);
  EXPECT_EQ(std::filesystem::file_size(strName), 4u) << "a refused open leaves the file alone";
  ASSERT_EQ(file.Open(strName.c_str(), &ulAction, 0u, kOpenOrCreate, kReadWrite), NO_ERROR);
  EXPECT_EQ(ulAction, static_cast<ULONG>(FILE_EXISTED));
  EXPECT_EQ(file.QuerySize(), _qword(4u));
  EXPECT_EQ(file.Read(ach, 4, &cb), NO_ERROR);
  EXPECT_EQ(std::string(ach, cb), "hell");

  // Opening again closes the file held first.
  const HFILE hOld = file.Handle();
  ASSERT_EQ(file.Open(strName.c_str(), &ulAction, 0u, kReplace, kReadWrite), NO_ERROR);
  EXPECT_EQ(ulAction, static_cast<ULONG>(FILE_TRUNCATED));
  EXPECT_EQ(file.QuerySize(), _qword());
  if (file.Handle() != hOld) {
    FILESTATUS3 fs{};
    EXPECT_EQ(DosQueryFileInfo(hOld, FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_HANDLE);
  }
}

TEST_F(File, InitialSizeOfANewFile) {
  CFile file;
  ASSERT_EQ(file.Open(Path("sized").c_str(), nullptr, 1000u, kCreateNew, kReadWrite), NO_ERROR);
  EXPECT_EQ(file.QuerySize(), _qword(1000u));
}

TEST_F(File, MissingFileIsNotOpened) {
  CFile file;
  const APIRET rc = file.Open(Path("missing").c_str(), nullptr, 0u,
                              OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, kReadWrite);
  EXPECT_NE(rc, NO_ERROR);
  EXPECT_EQ(file.Handle(), 0u);
}

TEST_F(File, RefusedSeekKeepsThePosition) {
  CFile file;
  ASSERT_EQ(file.Open(Path("seek").c_str(), nullptr, 0u, kCreateNew, kReadWrite), NO_ERROR);
  ASSERT_EQ(file.Write("0123456789", 10, nullptr), NO_ERROR);
  ASSERT_EQ(file.Seek(6u, FILE_BEGIN), _qword(6u));
  // 2^32 - 1 is the largest distance that the 32-bit calls take, and a
  // negative target for the large-file calls read as signed: both refuse.
  const _qword qwBad = LargeFilesHidden() ? _qword(0xFFFFFFFFu) : qwAllOnes;
  EXPECT_EQ(file.Seek(qwBad, FILE_BEGIN), _qword(6u));
  EXPECT_EQ(file.Tell(), _qword(6u));
  EXPECT_EQ(file.Seek(0u, 7), _qword(6u)) << "an unknown method moves nothing";
}

TEST_F(File, PathField) {
  CFile file;
  // An absolute name is kept as given, not normalised.
  const std::string strAbsolute = dir_.string() + "/./abs";
  ASSERT_EQ(file.Open(strAbsolute.c_str(), nullptr, 0u, kCreateNew, kReadWrite), NO_ERROR);
  EXPECT_EQ(std::string(file.Path()), strAbsolute);

  // A relative name becomes its full name.
  char szCwd[4096];
  ASSERT_NE(::getcwd(szCwd, sizeof szCwd), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const APIRET rc = file.Open("rel", nullptr, 0u, kCreateNew, kReadWrite);
  const std::string strPath = file.Path();
  ASSERT_EQ(::chdir(szCwd), 0);
  ASSERT_EQ(rc, NO_ERROR);
  EXPECT_EQ(strPath, std::filesystem::canonical(dir_).string() + "/rel");

  // A longer name is cut to 255 characters; the open itself still fails.
  const std::string strLong = dir_.string() + "/" + std::string(300, 'x');
  EXPECT_NE(file.Open(strLong.c_str(), nullptr, 0u, kCreateNew, kReadWrite), NO_ERROR);
  EXPECT_EQ(std::string(file.Path()), strLong.substr(0, YM_FILE_PATH_SIZE - 1));
}

TEST_F(File, PositionsPast4GiBInASparseFile) {
  if (LargeFilesHidden()) GTEST_SKIP() << "large-file calls hidden by SONILO_NO_LARGEFILE";
  ASSERT_TRUE(CFile::Has64BitApi());
  CFile file;
  ASSERT_EQ(file.Open(Path("sparse").c_str(), nullptr, 0u, kCreateNew, kReadWrite), NO_ERROR);
  const _qword qwFar = _qword::FromUll(5 * kGiB + 3);
  EXPECT_EQ(file.Seek(qwFar, FILE_BEGIN), qwFar);
  ULONG cb = 0;
  ASSERT_EQ(file.Write("xyz", 3, &cb), NO_ERROR);
  EXPECT_EQ(file.Tell(), qwFar + 3u);
  EXPECT_EQ(file.QuerySize(), qwFar + 3u);
  EXPECT_EQ(file.Seek(0u, FILE_END), qwFar + 3u);
  EXPECT_EQ(file.Seek(0u, FILE_BEGIN), _qword());
  EXPECT_EQ(file.Seek(qwFar, FILE_CURRENT), qwFar);
  char ach[8] = {};
  ASSERT_EQ(file.Read(ach, sizeof ach, &cb), NO_ERROR);
  EXPECT_EQ(std::string(ach, cb), "xyz");

  EXPECT_EQ(file.SetSize(_qword::FromUll(6 * kGiB)), NO_ERROR);
  EXPECT_EQ(file.QuerySize(), _qword::FromUll(6 * kGiB));
  EXPECT_EQ(file.SetSize(100u), NO_ERROR);
  EXPECT_EQ(file.QuerySize(), _qword(100u));
  EXPECT_EQ(file.Close(), NO_ERROR);

  ASSERT_EQ(file.Open(Path("big").c_str(), nullptr, _qword::FromUll(4 * kGiB + 1), kCreateNew,
                      kReadWrite),
            NO_ERROR);
  EXPECT_EQ(file.QuerySize(), _qword::FromUll(4 * kGiB + 1)) << "a 64-bit initial size";
}

// With a write wait set, a pipe that takes nothing more answers
// ERROR_TIMEOUT and gets nothing; a regular file is written without the
// wait.
TEST_F(File, WriteWaitHoldsForAFullPipeNotForARegularFile) {
  CFile file;
  file.SetWriteWait(50);
  ASSERT_EQ(file.Open(Path("plain").c_str(), nullptr, 0u, kCreateNew, kReadWrite), NO_ERROR);
  ULONG cb = 0;
  EXPECT_EQ(file.Write("abc", 3, &cb), NO_ERROR);
  EXPECT_EQ(cb, 3u);
  EXPECT_EQ(file.QuerySize(), _qword(3u));
  EXPECT_EQ(file.Close(), NO_ERROR);

  const std::string strFifo = Path("fifo");
  ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
  const int fdReader = ::open(strFifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fdReader, 0);
  ASSERT_EQ(file.Open(strFifo.c_str(), nullptr, 0u, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE),
            NO_ERROR);
  const std::string strPiece(4096, 'p');
  APIRET rc = NO_ERROR;
  ULONG cbTotal = 0;
  for (int i = 0; i < 1024 && rc == NO_ERROR; ++i) {  // far more than a pipe holds
    cb = 0;
    rc = file.Write(strPiece.data(), static_cast<ULONG>(strPiece.size()), &cb);
    cbTotal += cb;
  }
  EXPECT_EQ(rc, static_cast<APIRET>(ERROR_TIMEOUT)) << "the full pipe was waited for, not written into";
  EXPECT_EQ(cb, 0u);
  EXPECT_GT(cbTotal, 0u);
  EXPECT_EQ(file.Close(), NO_ERROR);
  ::close(fdReader);
}

// A write larger than the room left in a pipe whose reader stopped: the
// part that fits goes, and the rest times out instead of blocking until the
// reader goes. The pipe then holds exactly the bytes reported written.
TEST_F(File, WriteWaitNeverBlocksOnAWriteLargerThanThePipesRoom) {
  const std::string strFifo = Path("fifo");
  ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
  const int fdReader = ::open(strFifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fdReader, 0);
  CFile file;
  file.SetWriteWait(50);
  ASSERT_EQ(file.Open(strFifo.c_str(), nullptr, 0u, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE),
            NO_ERROR);
  const int cbPipe = ::fcntl(fdReader, F_GETPIPE_SZ);
  ASSERT_GT(cbPipe, 0);
  std::string strData(static_cast<size_t>(cbPipe) * 2, '\0');
  for (size_t i = 0; i < strData.size(); ++i) strData[i] = static_cast<char>(i * 7 + i / 251);

  ULONG cbFirst = 0;
  const ULONG cbHalf = static_cast<ULONG>(cbPipe / 2 + 1000);  // not a multiple of a page
  ASSERT_EQ(file.Write(strData.data(), cbHalf, &cbFirst), NO_ERROR);
  ASSERT_EQ(cbFirst, cbHalf);

  std::promise<std::pair<APIRET, ULONG>> done;
  std::future<std::pair<APIRET, ULONG>> result = done.get_future();
  std::thread writer([&] {
    ULONG cb = 0;
    const APIRET rc = file.Write(strData.data() + cbHalf, static_cast<ULONG>(cbPipe), &cb);
    done.set_value({rc, cb});
  });
  const bool fReturned = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  std::string strRead;
  char ab[4096];
  // Empties the pipe (and so frees a writer that blocked in it).
  for (int iQuiet = 0; iQuiet < 20;) {
    const ssize_t n = ::read(fdReader, ab, sizeof ab);
    if (n > 0) {
      strRead.append(ab, static_cast<size_t>(n));
      iQuiet = 0;
    } else {
      ++iQuiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  writer.join();
  ASSERT_TRUE(fReturned) << "the write blocked in the full pipe";
  const std::pair<APIRET, ULONG> r = result.get();
  EXPECT_EQ(r.first, static_cast<APIRET>(ERROR_TIMEOUT));
  EXPECT_GT(r.second, 0u) << "the room that was left took its part";
  EXPECT_LT(r.second, static_cast<ULONG>(cbPipe));
  EXPECT_EQ(strRead, strData.substr(0, cbHalf + r.second)) << "the pipe holds what was reported";
  EXPECT_EQ(file.Close(), NO_ERROR);
  ::close(fdReader);
}

}  // namespace
