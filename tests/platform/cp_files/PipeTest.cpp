// Named pipes: the private directory, connecting with a reader, writing,
// a full pipe that does not block the writer, a reader that went away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "TempDir.h"
#include "os2cp.h"

namespace {

// Points XDG_RUNTIME_DIR at a fresh directory for one test.
class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    name_ = "\\PIPE\\Sonilo" + std::to_string(getpid());
    fifo_ = runtime_.Path() + "/sonilo/Sonilo" + std::to_string(getpid());
  }
  void TearDown() override {
    if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  HPIPE Create() {
    HPIPE h = 0;
    EXPECT_EQ(NO_ERROR, DosCreateNPipe(name_.c_str(), &h, NP_ACCESS_OUTBOUND,
                                       NP_WAIT | NP_TYPE_BYTE | NP_READMODE_BYTE | 1, 65536, 65536, 10000));
    return h;
  }
  // Connects h while a reader opens the FIFO; returns the reader's descriptor.
  int ConnectReader(HPIPE h) {
    APIRET rc = 99;
    std::thread connector([&] { rc = DosConnectNPipe(h); });
    int fd = open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
    connector.join();
    EXPECT_EQ(NO_ERROR, rc);
    return fd;
  }

  TempDir runtime_;
  bool had_ = false;
  std::string old_, name_, fifo_;
};

TEST_F(PipeTest, CreateMakesAPrivateDirectoryAndFifo) {
  HPIPE h = Create();
  struct stat st;
  ASSERT_EQ(0, stat((runtime_.Path() + "/sonilo").c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  ASSERT_EQ(0, lstat(fifo_.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  char path[512];
  ASSERT_EQ(NO_ERROR, DosQueryNPipePath(name_.c_str(), path, sizeof path));
  EXPECT_EQ(fifo_, path);
  // Lower case and forward slashes name the same pipe.
  std::string other = "/pipe/Sonilo" + std::to_string(getpid());
  ASSERT_EQ(NO_ERROR, DosQueryNPipePath(other.c_str(), path, sizeof path));
  EXPECT_EQ(fifo_, path);
  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, DosQueryNPipePath(name_.c_str(), path, 10));

  // Creating it again replaces the FIFO.
  HPIPE h2 = Create();
  EXPECT_NE(h, h2);
  EXPECT_EQ(NO_ERROR, DosClose(h));
  EXPECT_EQ(NO_ERROR, DosClose(h2));
  EXPECT_EQ(NO_ERROR, DosDeleteNPipe(name_.c_str()));
  EXPECT_FALSE(FileExists(fifo_));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, DosDeleteNPipe(name_.c_str()));
}

TEST_F(PipeTest, RefusesADirectoryOthersCanEnter) {
  std::string dir = runtime_.Path() + "/sonilo";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  HPIPE h = 0;
  EXPECT_EQ(ERROR_ACCESS_DENIED, DosCreateNPipe(name_.c_str(), &h, NP_ACCESS_OUTBOUND, 1, 4096, 4096, 0));
  EXPECT_FALSE(FileExists(fifo_));
  ASSERT_EQ(0, rmdir(dir.c_str()));
  ASSERT_EQ(0, symlink(runtime_.Path().c_str(), dir.c_str()));  // a link is refused too
  EXPECT_EQ(ERROR_ACCESS_DENIED, DosCreateNPipe(name_.c_str(), &h, NP_ACCESS_OUTBOUND, 1, 4096, 4096, 0));
}

TEST_F(PipeTest, BadNames) {
  HPIPE h = 0;
  for (const char* name : {"\\PIPE\\", "\\PIPES\\x", "PIPE\\x", "\\PIPE\\a\\b", "\\PIPE\\..", "x"})
    EXPECT_EQ(ERROR_BAD_PIPE, DosCreateNPipe(name, &h, NP_ACCESS_OUTBOUND, 1, 0, 0, 0)) << name;
  EXPECT_EQ(ERROR_BAD_PIPE, DosCreateNPipe(nullptr, &h, NP_ACCESS_OUTBOUND, 1, 0, 0, 0));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosCreateNPipe(name_.c_str(), &h, NP_ACCESS_DUPLEX, 1, 0, 0, 0));
}

TEST_F(PipeTest, ReaderSeesWhatIsWrittenAfterConnection) {
  HPIPE h = Create();
  ULONG cb = 0;
  // Before a client connects, lines are lost but the write succeeds.
  EXPECT_EQ(NO_ERROR, DosWrite(h, "lost\r\n", 6, &cb));
  int fd = ConnectReader(h);
  ASSERT_GE(fd, 0);
  ULONG type = 0, attr = 0;
  ASSERT_EQ(NO_ERROR, DosQueryHType(h, &type, &attr));
  EXPECT_EQ(ULONG(HANDTYPE_PIPE), type);
  ASSERT_EQ(NO_ERROR, DosWrite(h, "Pegel 512\r\n", 11, &cb));
  EXPECT_EQ(11u, cb);
  char buf[64] = {};
  ASSERT_EQ(11, read(fd, buf, sizeof buf));
  EXPECT_EQ("Pegel 512\r\n", std::string(buf, 11));
  close(fd);
  DosClose(h);
  DosDeleteNPipe(name_.c_str());
}

TEST_F(PipeTest, FullPipeDoesNotBlockAndReaderGoneGives109) {
  HPIPE h = Create();
  int fd = ConnectReader(h);
  ASSERT_GE(fd, 0);
  static char chunk[4096];
  ULONG cb = 0;
  APIRET rc = NO_ERROR;
  size_t total = 0;
  // Pipe capacity is far below 64 MiB: the writer must get 231, not block.
  for (int i = 0; i < 16384 && rc == NO_ERROR; ++i) {
    rc = DosWrite(h, chunk, sizeof chunk, &cb);
    total += cb;
  }
  EXPECT_EQ(ERROR_PIPE_BUSY, rc);
  EXPECT_EQ(0u, cb);
  EXPECT_GE(total, 4096u);
  // Draining makes room again.
  char buf[8192];
  ASSERT_GT(read(fd, buf, sizeof buf), 0);
  EXPECT_EQ(NO_ERROR, DosWrite(h, "x", 1, &cb));
  close(fd);
  EXPECT_EQ(ERROR_BROKEN_PIPE, DosWrite(h, "Pegel 1\r\n", 9, &cb));  // no SIGPIPE: still here
  EXPECT_EQ(0u, cb);
  DosClose(h);
  DosDeleteNPipe(name_.c_str());
}

TEST_F(PipeTest, ClosedPipeHandleCannotConnect) {
  HPIPE h = Create();
  ASSERT_EQ(NO_ERROR, DosClose(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosConnectNPipe(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosConnectNPipe(1));  // not a pipe
  DosDeleteNPipe(name_.c_str());
}

TEST_F(PipeTest, DosOpenOfThePipeNameOpensTheFifo) {
  HPIPE h = Create();
  HFILE hf = 0;
  ULONG action = 0;
  // No reader yet: a writer cannot open it.
  EXPECT_EQ(ERROR_PIPE_BUSY, DosOpen(name_.c_str(), &hf, &action, 0, 0, 0x01, 0x2041, nullptr));
  int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(NO_ERROR, DosOpen(name_.c_str(), &hf, &action, 0, 0, 0x01, 0x2041, nullptr));
  ULONG cb = 0;
  USHORT us = 2;
  ASSERT_EQ(NO_ERROR, DosWrite(hf, &us, 2, &cb));
  USHORT got = 0;
  EXPECT_EQ(2, read(fd, &got, 2));
  EXPECT_EQ(2, got);
  DosClose(hf);
  close(fd);
  DosClose(h);
  DosDeleteNPipe(name_.c_str());
}

}  // namespace
