// Writers' locks, opens that never wait (FIFOs), and waiting for room to
// write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "TempDir.h"
#include "os2cp.h"

namespace {

const ULONG kCreateOrOpen = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS;
const ULONG kCreateOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;

APIRET Open(const std::string& path, ULONG flags, ULONG mode, HFILE* phf) {
  ULONG action = 0;
  *phf = 0;
  return DosOpen(path.c_str(), phf, &action, 0, 0, flags, mode, nullptr);
}

struct LockCase {
  const char* name;
  ULONG firstMode;
  ULONG secondFlags;
  ULONG secondMode;
  APIRET expected;
};

// A writer that denies writing to others holds the file: another such
// writer is refused (a replacing one truncates nothing); readers and
// writers that deny nothing are not locked out.
TEST(DosOpenLock, AWriterDenyingWritesHoldsTheFile) {
  const ULONG kWriteDenyWrite = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;
  const LockCase cases[] = {
      {"second writer, replace", kWriteDenyWrite, kCreateOrReplace, kWriteDenyWrite,
       ERROR_SHARING_VIOLATION},
      {"second writer, append", kWriteDenyWrite, kCreateOrOpen,
       OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READWRITE, ERROR_SHARING_VIOLATION},
      {"second writer denying both", kWriteDenyWrite, kCreateOrOpen,
       OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_WRITEONLY, ERROR_SHARING_VIOLATION},
      {"reader", kWriteDenyWrite, kCreateOrOpen, OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY,
       NO_ERROR},
      {"first denies nothing", OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, kCreateOrReplace,
       kWriteDenyWrite, NO_ERROR},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("take.wav");
    WriteFile(path, "first writer's data");
    HFILE hfFirst = 0, hfSecond = 0;
    ASSERT_EQ(NO_ERROR, Open(path, kCreateOrOpen, c.firstMode, &hfFirst));
    EXPECT_EQ(c.expected, Open(path, c.secondFlags, c.secondMode, &hfSecond));
    if (c.expected != NO_ERROR) {
      EXPECT_EQ(ReadFile(path), "first writer's data");
    } else {
      DosClose(hfSecond);
    }
    DosClose(hfFirst);
    // Closed: the file is free again.
    ASSERT_EQ(NO_ERROR, Open(path, c.secondFlags, c.secondMode, &hfSecond));
    DosClose(hfSecond);
  }
}

// Another holder of either kind of lock (flock as flock(1) takes it, an
// open-file-description lock as fcntl users take it) keeps a writer out and
// its replacing open truncates nothing; a writer's lock is seen by both.
TEST(DosOpenLock, EitherKindOfLockHeldElsewhereKeepsAWriterOut) {
  const ULONG kWriteDenyWrite = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;
  struct flock flWrite {};
  flWrite.l_type = F_WRLCK;
  flWrite.l_whence = SEEK_SET;
  const struct {
    const char* name;
    bool (*take)(int fd, struct flock* pfl);
  } cases[] = {
      {"flock", [](int fd, struct flock*) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }},
      {"OFD lock", [](int fd, struct flock* pfl) { return fcntl(fd, F_OFD_SETLK, pfl) == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("take.wav");
    WriteFile(path, "held elsewhere");
    const int fdHolder = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fdHolder, 0);
    struct flock fl = flWrite;
    ASSERT_TRUE(c.take(fdHolder, &fl));
    HFILE hf = 0;
    EXPECT_EQ(ERROR_SHARING_VIOLATION, Open(path, kCreateOrReplace, kWriteDenyWrite, &hf));
    EXPECT_EQ(ReadFile(path), "held elsewhere");
    close(fdHolder);
    // Free again; now the writer holds the file against both kinds.
    ASSERT_EQ(NO_ERROR, Open(path, kCreateOrReplace, kWriteDenyWrite, &hf));
    const int fdOther = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fdOther, 0);
    EXPECT_NE(0, flock(fdOther, LOCK_EX | LOCK_NB));
    fl = flWrite;
    EXPECT_NE(0, fcntl(fdOther, F_OFD_SETLK, &fl));
    close(fdOther);
    DosClose(hf);
  }
}

TEST(DosOpenFifo, OpensNeverWait) {
  TempDir dir;
  const std::string path = dir.File("f.wav");
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  HFILE hf = 0;
  const auto t0 = std::chrono::steady_clock::now();
  // No reader: a writer is told at once, and may try again.
  EXPECT_EQ(ERROR_PIPE_BUSY,
            Open(path, kCreateOrReplace, OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY, &hf));
  // No writer: a reader opens at once, and reads block again afterwards.
  ASSERT_EQ(NO_ERROR, Open(path, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY, &hf));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(0, fcntl(static_cast<int>(hf), F_GETFL) & O_NONBLOCK);
  HFILE hfWriter = 0;
  EXPECT_EQ(NO_ERROR,
            Open(path, kCreateOrReplace, OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY, &hfWriter));
  DosClose(hfWriter);
  DosClose(hf);
}

TEST(DosWaitWrite, WaitsForRoomWithATimeOut) {
  int afd[2];
  ASSERT_EQ(0, pipe(afd));
  const HFILE hfWrite = static_cast<HFILE>(afd[1]);
  EXPECT_EQ(NO_ERROR, DosWaitWrite(hfWrite, 0));
  fcntl(afd[1], F_SETFL, O_NONBLOCK);
  char ach[4096] = {};
  while (write(afd[1], ach, sizeof ach) > 0) {
  }
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ERROR_TIMEOUT, DosWaitWrite(hfWrite, 200));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_GE(ms, 190);
  EXPECT_LT(ms, 2000);
  // Room for a piece again once the reader takes some.
  char achIn[65536];
  ASSERT_GT(read(afd[0], achIn, sizeof achIn), 4095);
  EXPECT_EQ(NO_ERROR, DosWaitWrite(hfWrite, 200));
  close(afd[0]);
  // Without a reader the write fails at once: no waiting for it.
  EXPECT_EQ(NO_ERROR, DosWaitWrite(hfWrite, 200));
  close(afd[1]);
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosWaitWrite(hfWrite, 0));
}

}  // namespace
