// CWav as the ring's sink, as a recording runs: a file system that fills up
// (CWav writes what fits, in whole frames) and a FIFO whose reader pauses
// (the file write blocks, the producer goes on; no header is rewritten into
// a pipe).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "Buffer.h"
#include "SmallTmpfsDir.h"
#include "WavFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point t0) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

class WavSinkDiskFull : public SmallTmpfsDir {};

TEST_F(WavSinkDiskFull, BytesThatReachedTheFileLeaveTheRingTheRestStays) {
  CBuffer ring;
  ring.Init();
  ring.SetSize(2u << 20);
  const std::string s = Pattern(1536u << 10);  // more than the file system holds
  ASSERT_EQ(ring.Write(s.data(), static_cast<ULONG>(s.size()), 0), s.size());
  CWav full;
  WavFormat f{16, 44100, 1, 2};
  ASSERT_EQ(OpenMessage(full, mount_ + "/full.wav", WAV_MODE_CREATE, &f), "");
  APIRET rc = NO_ERROR;
  ::testing::internal::CaptureStderr();
  while (ring.ulFill && rc == NO_ERROR) rc = ring.Read(full, 4096, 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, static_cast<APIRET>(YM_DISKFULL_NO_SPACE));
  full.Close();
  const std::string strOnDisk = ReadFile(mount_ + "/full.wav").substr(44);
  ASSERT_GT(strOnDisk.size(), 0u);
  EXPECT_EQ(ring.ulFill, s.size() - strOnDisk.size());

  CWav rest;
  WavFormat f2{16, 44100, 1, 2};
  ASSERT_EQ(OpenMessage(rest, Path("rest.wav"), WAV_MODE_CREATE, &f2), "");
  while (ring.ulFill) ASSERT_EQ(ring.Read(rest, 4096, 0), NO_ERROR);
  rest.Close();
  EXPECT_TRUE(strOnDisk + ReadFile(Path("rest.wav")).substr(44) == s)
      << "every byte once, in order";
}

// ------------------------------------------- a file write that stalls

class WavSinkStall : public WavDir {};

// The sink is a FIFO whose reader pauses: the ring's file write blocks in
// the middle of a piece. The producer must still store into the free space
// at once, without waiting for the disk.
TEST_F(WavSinkStall, AStalledFileWriteDoesNotHoldUpTheProducer) {
  const std::string strFifo = Path("fifo");
  ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
  const std::string strFirst = Pattern(256u << 10);
  std::string strReceived;
  std::atomic<bool> fPaused{true};
  std::thread consumer([&] {
    std::ifstream in(strFifo, std::ios::binary);
    char ach[65536];
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the pipe fills
    fPaused = false;
    while (in.read(ach, sizeof ach) || in.gcount() > 0) strReceived.append(ach, in.gcount());
  });
  {
    CBuffer ring;
    ring.Init();
    ring.SetSize(1u << 20);
    CWav wav;
    WavFormat f{8, 8000, 1, 1};
    // Opens do not wait for a FIFO's reader (231 until it is there).
    std::string strOpen;
    for (int i = 0; i < 500; ++i) {
      strOpen = OpenMessage(wav, strFifo, WAV_MODE_REPLACE, &f);
      if (strOpen.find("rc = 231") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(strOpen, "");
    ASSERT_EQ(ring.Write(strFirst.data(), static_cast<ULONG>(strFirst.size()), 0), strFirst.size());
    std::thread writer([&] {
      while (ring.ulFill) ring.Read(wav, 4096, 100);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(fPaused) << "the test needs the pipe still full here";
    const auto t0 = Clock::now();
    EXPECT_EQ(ring.Write("more", 4, 0), 4u) << "time-out 0: the mutex is free during the write";
    EXPECT_LT(ElapsedMs(t0), 50);
    writer.join();
    wav.Close();
  }
  consumer.join();
  EXPECT_EQ(strReceived.size(), 44 + strFirst.size() + 4) << "no header rewritten into a pipe";
  EXPECT_TRUE(strReceived.substr(44) == strFirst + "more");
}

}  // namespace
