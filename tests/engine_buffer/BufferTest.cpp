// CBuffer: pieces and wrapping, waits and their time-outs, a sink's errors
// (refused writes, a full disk, a write that stalls), the memory release
// rule and the size fallback. The ring drains into a sink in memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "Buffer.h"
#include "MemorySink.h"

#if defined(__SANITIZE_ADDRESS__)
#define SONILO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONILO_ASAN 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point t0) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override { ring_.Init(); }
  ULONG Put(const std::string& s, ULONG ulTimeout = SEM_INDEFINITE_WAIT) {
    return ring_.Write(s.data(), static_cast<ULONG>(s.size()), ulTimeout);
  }

  CBuffer ring_;
  MemorySink sink_;
};

TEST_F(Ring, SetSizeGivesTheCapacity) {
  EXPECT_EQ(ring_.Capacity(), 0u);
  ring_.SetSize(1000);
  EXPECT_EQ(ring_.Capacity(), 1000u);
  EXPECT_NE(ring_.pbBuffer, nullptr);
  EXPECT_EQ(ring_.ulFill, 0u);
}

TEST_F(Ring, WriteLargerThanTheFreeSpaceWithoutWaiting) {
  ring_.SetSize(1000);
  EXPECT_EQ(Put(Pattern(600)), 600u);
  EXPECT_EQ(Put(Pattern(800, 600), 0), 400u) << "time-out 0: one piece, what fits";
  EXPECT_EQ(ring_.ulFill, 1000u);
  EXPECT_EQ(ring_.ulWritePos, 0u);
  EXPECT_EQ(Put("x", 0), 0u) << "full, no time to wait";
  EXPECT_EQ(ring_.Read(sink_, 5000, 0), NO_ERROR);
  EXPECT_EQ(ring_.ulFill, 0u);
  EXPECT_EQ(sink_.Data(), Pattern(1000));
}

TEST_F(Ring, WriteLargerThanTheFreeSpaceWaitsForTheReader) {
  ring_.SetSize(1000);
  ASSERT_EQ(Put(Pattern(600)), 600u);
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 100 && sink_.Size() < 3000; ++i) ring_.Read(sink_, 333, 100);
  });
  const auto t0 = Clock::now();
  EXPECT_GT(Put(Pattern(2400, 600)), 0u);
  EXPECT_GE(ElapsedMs(t0), 40) << "the writer waited for space";
  reader.join();
  EXPECT_EQ(sink_.Data(), Pattern(3000));
}

TEST_F(Ring, WrappedWriteTakesTwoPassesAndReturnsTheSecondPiece) {
  ring_.SetSize(1000);
  ASSERT_EQ(Put(Pattern(700)), 700u);
  ASSERT_EQ(ring_.Read(sink_, 500, 0), NO_ERROR);
  EXPECT_EQ(ring_.ulReadPos, 500u);
  EXPECT_EQ(Put(Pattern(500, 700)), 200u) << "300 to the end of the block, then 200 at 0";
  EXPECT_EQ(ring_.ulWritePos, 200u);
  EXPECT_EQ(ring_.ulFill, 700u);
  ASSERT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_EQ(ring_.ulFill, 200u) << "time-out 0: one piece, to the end of the block";
  EXPECT_EQ(ring_.ulReadPos, 0u);
  ASSERT_EQ(Put(Pattern(300, 1200)), 300u);
  ASSERT_EQ(ring_.Read(sink_, 400, 100), NO_ERROR);
  EXPECT_EQ(ring_.ulFill, 100u);
  ASSERT_EQ(ring_.Read(sink_, 4096, 100), NO_ERROR) << "waits for more after the last byte";
  EXPECT_EQ(ring_.ulFill, 0u);
  EXPECT_EQ(ring_.ulReadPos, 0u);
  EXPECT_EQ(ring_.ulWritePos, 0u);
  EXPECT_EQ(sink_.Data(), Pattern(1500));
}

TEST_F(Ring, ReadOnAnEmptyRingTimesOutWithoutTouchingTheSink) {
  ring_.SetSize(1000);
  const auto t0 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 4096, 100), NO_ERROR);
  const long lMs = ElapsedMs(t0);
  EXPECT_GE(lMs, 100);
  EXPECT_LT(lMs, 1000);
  EXPECT_EQ(sink_.Writes(), 0u) << "nothing to write: the sink is not called";
}

TEST_F(Ring, ReadIsWokenByAWrite) {
  ring_.SetSize(1000);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Put("hello");
  });
  const auto t0 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 5, SEM_INDEFINITE_WAIT), NO_ERROR);
  EXPECT_LT(ElapsedMs(t0), 4000) << "woken by the post, not by a 5 s slice";
  writer.join();
  EXPECT_EQ(sink_.Data(), "hello");
}

// A reader with a batch size: it is not woken for every stored piece but
// writes a whole batch in one go; a time-out, Flush or a ring smaller than
// the batch let it take what there is.
class RingBatch : public Ring {
 protected:
  // Bytes the reader has written so far.
  long DiskBytes() { return static_cast<long>(sink_.Size()); }
};

TEST_F(RingBatch, WaitsForTheWholeBatchThenWritesItAtOnce) {
  ring_.SetSize(1000);
  ring_.SetBatch(300);
  std::atomic<bool> fDone{false};
  std::thread reader([&] {
    ring_.Read(sink_, 300, 5000);
    fDone = true;
  });
  Put(Pattern(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Put(Pattern(100, 100));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fDone) << "200 of 300 bytes: the reader still waits";
  EXPECT_EQ(DiskBytes(), 0) << "nothing written before the batch is whole";
  const auto t0 = Clock::now();
  Put(Pattern(100, 200));
  reader.join();
  EXPECT_LT(ElapsedMs(t0), 2000) << "woken by the store that completed the batch";
  EXPECT_EQ(ring_.ulFill, 0u);
  EXPECT_EQ(sink_.Data(), Pattern(300));
}

TEST_F(RingBatch, TimeOutWritesWhatThereIs) {
  ring_.SetSize(1000);
  ring_.SetBatch(300);
  ASSERT_EQ(Put(Pattern(120)), 120u);
  const auto t0 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 300, 100), NO_ERROR);
  const long lMs = ElapsedMs(t0);
  EXPECT_GE(lMs, 100) << "waited for the rest of the batch";
  EXPECT_LT(lMs, 1000);
  EXPECT_EQ(ring_.ulFill, 0u);
  EXPECT_EQ(sink_.Data(), Pattern(120));
}

TEST_F(RingBatch, FlushWakesAWaitingReaderAndEndsTheBatching) {
  ring_.SetSize(1000);
  ring_.SetBatch(300);
  std::thread reader([&] { ring_.Read(sink_, 300, SEM_INDEFINITE_WAIT); });
  Put(Pattern(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto t0 = Clock::now();
  ring_.Flush();
  reader.join();
  EXPECT_LT(ElapsedMs(t0), 2000) << "the flushed read returns once the ring is empty";
  EXPECT_EQ(ring_.ulFill, 0u);
  Put(Pattern(10, 50));
  const auto t1 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 300, 5000), NO_ERROR);
  EXPECT_LT(ElapsedMs(t1), 2000) << "after Flush a read waits for no batch";
  EXPECT_EQ(sink_.Data(), Pattern(60));
}

// The end of the input with nothing left: the waiting reader returns at once
// instead of sleeping out its time-out (the run's end waits for it), and so
// does every later read of the empty ring.
TEST_F(RingBatch, FlushOfAnEmptyRingEndsTheWaitAtOnce) {
  ring_.SetSize(1000);
  ring_.SetBatch(300);
  std::atomic<long> lReadMs{-1};
  std::thread reader([&] {
    const auto t0 = Clock::now();
    ring_.Read(sink_, 300, 4000);
    lReadMs = ElapsedMs(t0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(lReadMs, -1) << "an empty ring not flushed yet: the reader waits";
  ring_.Flush();
  reader.join();
  EXPECT_LT(lReadMs, 2000) << "woken by Flush, not by its 4 s time-out";
  const auto t1 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 300, 4000), NO_ERROR);
  EXPECT_LT(ElapsedMs(t1), 2000) << "a flushed empty ring has nothing to wait for";
  EXPECT_EQ(sink_.Data(), "");
}

// WakeReader ends one wait for a batch: a waiting reader writes what there
// is, one that finds the ring empty returns; the next read waits again.
TEST_F(RingBatch, WakeReaderEndsOneWaitForTheBatch) {
  ring_.SetSize(1000);
  ring_.SetBatch(300);
  std::atomic<long> lReadMs{-1};
  std::thread reader([&] {
    const auto t0 = Clock::now();
    ring_.Read(sink_, 300, 4000);
    lReadMs = ElapsedMs(t0);
  });
  Put(Pattern(70));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(DiskBytes(), 0) << "70 of 300 bytes: the reader still waits";
  ring_.WakeReader();
  reader.join();
  EXPECT_LT(lReadMs, 2000) << "woken by WakeReader, not by its 4 s time-out";
  EXPECT_EQ(ring_.ulFill, 0u);
  EXPECT_EQ(DiskBytes(), 70);

  ring_.WakeReader();  // no reader waits: the next one returns at once
  const auto t1 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 300, 4000), NO_ERROR);
  EXPECT_LT(ElapsedMs(t1), 2000);
  Put(Pattern(20, 70));
  const auto t2 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 300, 300), NO_ERROR);
  EXPECT_GE(ElapsedMs(t2), 300) << "the wake was used up: the batch is waited for again";
  EXPECT_EQ(sink_.Data(), Pattern(90));
}

// Cut to the ring's size less the space that wakes a waiting writer (a
// quarter here): a reader that waited for more would wait for the writer,
// which waits for room.
TEST_F(RingBatch, ABatchAboveWhatTheRingCanHoldIsCut) {
  ring_.SetSize(200);
  ring_.SetBatch(65536);
  ASSERT_EQ(Put(Pattern(150)), 150u);
  std::thread reader([&] { ring_.Read(sink_, 65536, 5000); });
  const auto t0 = Clock::now();
  while (DiskBytes() < 150 && ElapsedMs(t0) < 3000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LT(ElapsedMs(t0), 1000) << "150 of 200 bytes are a whole batch";
  // The producer fills the ring and waits; the reader must take it all.
  EXPECT_EQ(Put(Pattern(400, 150)), 200u);
  ring_.Flush();
  reader.join();
  EXPECT_LT(ElapsedMs(t0), 2500) << "no stall of writer and reader waiting for each other";
  EXPECT_EQ(sink_.Data(), Pattern(550));
}

TEST_F(Ring, FailedSinkWriteKeepsTheData) {
  ring_.SetSize(1000);
  MemorySink refusing;  // as a file opened for reading: every write is refused
  refusing.Refuse(ERROR_ACCESS_DENIED);
  ASSERT_EQ(Put(Pattern(300)), 300u);
  EXPECT_EQ(ring_.Read(refusing, 4096, 100), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ring_.ulFill, 300u);
  EXPECT_EQ(ring_.ulReadPos, 0u);
  // The data is still there for a sink that takes it.
  EXPECT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_EQ(sink_.Data(), Pattern(300));
}

TEST_F(Ring, ReadIntoASinkThatTakesNothingMakesNoProgressAndReturns) {
  ring_.SetSize(1000);
  ASSERT_EQ(Put(Pattern(10)), 10u);
  sink_.TakeNothing();  // as a file that is not open: takes nothing, reports nothing
  const auto t0 = Clock::now();
  EXPECT_EQ(ring_.Read(sink_, 10, SEM_INDEFINITE_WAIT), NO_ERROR);
  EXPECT_LT(ElapsedMs(t0), 1000);
  EXPECT_EQ(ring_.ulFill, 10u);
}

TEST_F(Ring, BlockIsRenewedAfterMoreThan1MiB) {
  ring_.SetSize(2u << 20);
  const PBYTE pbFirst = ring_.pbBuffer;
  ASSERT_EQ(Put(Pattern(BUFFER_RELEASE_THRESHOLD)), 0x100000u);  // exactly 1 MiB: kept
  while (ring_.ulFill) ASSERT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_EQ(ring_.pbBuffer, pbFirst);
  EXPECT_EQ(ring_.ulHighWater, 0x100000u);

  ASSERT_GT(Put(Pattern(BUFFER_RELEASE_THRESHOLD + 1, 1)), 0u);
  EXPECT_EQ(ring_.ulHighWater, 0x100001u);
  while (ring_.ulFill) ASSERT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_NE(ring_.pbBuffer, pbFirst) << "a fresh block";
  EXPECT_EQ(ring_.ulHighWater, 0u);
  EXPECT_EQ(ring_.Capacity(), 2u << 20);
  ASSERT_EQ(Put("after"), 5u);
  ASSERT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_TRUE(sink_.Data() == Pattern(0x100000) + Pattern(0x100001, 1) + "after");
}

TEST_F(Ring, ResetEmptiesAndWakesAWaitingWriter) {
  ring_.SetSize(100);
  ASSERT_EQ(Put(Pattern(100)), 100u);
  std::thread writer([&] { Put(Pattern(50)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto t0 = Clock::now();
  ring_.Reset();
  writer.join();
  EXPECT_LT(ElapsedMs(t0), 4000);
  EXPECT_EQ(ring_.ulFill, 50u);
}

TEST_F(Ring, ARingWithoutABlockHasCapacity0AndEveryWriteWaits) {
  ring_.SetSize(0);
  EXPECT_EQ(ring_.Capacity(), 0u);
  EXPECT_EQ(ring_.pbBuffer, nullptr);
  EXPECT_EQ(Put("abc", 0), 0u);
  const auto t0 = Clock::now();
  EXPECT_EQ(Put("abc", 100), 0u);
  EXPECT_GE(ElapsedMs(t0), 100);
  EXPECT_EQ(ring_.Read(sink_, 10, 0), NO_ERROR);
  EXPECT_EQ(sink_.Writes(), 0u);
}

TEST_F(Ring, SetSizeOnAFilledRingKeepsItsBytesInOrder) {
  ring_.SetSize(1000);
  ASSERT_EQ(Put(Pattern(700)), 700u);
  ASSERT_EQ(ring_.Read(sink_, 500, 0), NO_ERROR);
  ASSERT_EQ(Put(Pattern(500, 700)), 200u);  // wrapped: 700 stored
  ring_.SetSize(100);                       // too small for them: refused
  EXPECT_EQ(ring_.Capacity(), 1000u);
  ring_.SetSize(4000);
  EXPECT_EQ(ring_.Capacity(), 4000u);
  EXPECT_EQ(ring_.ulFill, 700u);
  ASSERT_EQ(Put(Pattern(100, 1200)), 100u);
  while (ring_.ulFill) ASSERT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_EQ(sink_.Data(), Pattern(1300));
}

TEST(RingWithoutInit, CallsFailWithoutHarm) {
  CBuffer ring;
  EXPECT_EQ(ring.Write("abc", 3, SEM_INDEFINITE_WAIT), 0u);
  MemorySink sink;
  EXPECT_EQ(ring.Read(sink, 3, SEM_INDEFINITE_WAIT), NO_ERROR);
  EXPECT_EQ(sink.Writes(), 0u);
  ring.Reset();
  ring.SetSize(100);
  EXPECT_EQ(ring.Capacity(), 100u);
  EXPECT_EQ(ring.Write("abc", 3, SEM_INDEFINITE_WAIT), 0u) << "no mutex, no data";
}

// ------------------------------------------------- memory that is refused

// Limits the address space to what the process has plus cbMore bytes (the
// soft limit; LiftAddressSpaceLimit takes it back).
bool LimitAddressSpace(size_t cbMore) {
  std::ifstream in("/proc/self/statm");
  size_t cPages = 0;
  if (!(in >> cPages)) return false;
  rlimit rl{};
  if (::getrlimit(RLIMIT_AS, &rl) != 0) return false;
  rl.rlim_cur = cPages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + cbMore;
  return ::setrlimit(RLIMIT_AS, &rl) == 0;
}

void LiftAddressSpaceLimit() {
  rlimit rl{};
  ::getrlimit(RLIMIT_AS, &rl);
  rl.rlim_cur = rl.rlim_max;
  ::setrlimit(RLIMIT_AS, &rl);
}

[[noreturn]] void SetSizeUnderALimit() {
  CBuffer ring;
  ring.Init();
  if (!LimitAddressSpace(8u << 20)) _exit(2);
  ring.SetSize(16u << 20);
  _exit(ring.Capacity() == (16u << 20) / 10 ? 0 : 3);
}

[[noreturn]] void ResetUnderALimit() {
  CBuffer ring;
  ring.Init();
  ring.SetSize(2u << 20);
  const std::string s = Pattern(1536u << 10);
  if (ring.Write(s.data(), static_cast<ULONG>(s.size()), 0) != s.size()) _exit(2);
  MemorySink sink;
  sink.Reserve(s.size() + 4);  // the sink takes no memory under the limit
  // One piece first, so that what the thread layer sets up on first use is
  // there before the limit.
  if (ring.Read(sink, 4096, 0) != NO_ERROR) _exit(11);
  const PBYTE pbOld = ring.pbBuffer;
  if (!LimitAddressSpace(7u << 18)) _exit(4);  // 1.75 MiB: less than a new block
  while (ring.ulFill)
    if (ring.Read(sink, 65536, 0) != NO_ERROR) _exit(5);
  if (ring.pbBuffer != pbOld || ring.Capacity() != (2u << 20)) _exit(6);
  if (ring.ulHighWater <= BUFFER_RELEASE_THRESHOLD) _exit(7);  // tried again next time
  if (ring.Write("tail", 4, 0) != 4) _exit(8);
  if (ring.Read(sink, 4, 0) != NO_ERROR || ring.ulFill) _exit(9);
  LiftAddressSpaceLimit();
  _exit(sink.Data() == s + "tail" ? 0 : 10);
}

class RingUnderLimit : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef SONILO_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
  }
};

TEST_F(RingUnderLimit, SetSizeFallsBackToATenth) {
  EXPECT_EXIT(SetSizeUnderALimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RingUnderLimit, ResetKeepsTheOldBlockWhenNoNewOneIsHad) {
  EXPECT_EXIT(ResetUnderALimit(), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------- a disk that fills up

TEST(RingDiskFull, BytesThatReachedTheSinkLeaveTheRingTheRestStays) {
  CBuffer ring;
  ring.Init();
  ring.SetSize(2u << 20);
  const std::string s = Pattern(1536u << 10);  // more than the disk holds
  ASSERT_EQ(ring.Write(s.data(), static_cast<ULONG>(s.size()), 0), s.size());
  MemorySink full;
  full.LimitTo((1u << 20) - 4093);  // no whole number of pieces
  APIRET rc = NO_ERROR;
  while (ring.ulFill && rc == NO_ERROR) rc = ring.Read(full, 4096, 0);
  EXPECT_EQ(rc, static_cast<APIRET>(YM_DISKFULL_NO_SPACE));
  EXPECT_TRUE(IsDiskFull(rc));
  const std::string strOnDisk = full.Data();
  ASSERT_EQ(strOnDisk.size(), (1u << 20) - 4093);
  EXPECT_EQ(ring.ulFill, s.size() - strOnDisk.size());

  MemorySink rest;
  while (ring.ulFill) ASSERT_EQ(ring.Read(rest, 4096, 0), NO_ERROR);
  EXPECT_TRUE(strOnDisk + rest.Data() == s) << "every byte once, in order";
}

// ------------------------------------------- a sink write that stalls

// The sink's write blocks in the middle of a piece (a disk that stalls, a
// reader of standard output that pauses). The producer must still store
// into the free space at once, without waiting for the sink.
TEST(RingStall, AStalledSinkWriteDoesNotHoldUpTheProducer) {
  const std::string strFirst = Pattern(256u << 10);
  CBuffer ring;
  ring.Init();
  ring.SetSize(1u << 20);
  MemorySink sink;
  sink.Stall();
  ASSERT_EQ(ring.Write(strFirst.data(), static_cast<ULONG>(strFirst.size()), 0), strFirst.size());
  std::thread writer([&] {
    while (ring.ulFill) ring.Read(sink, 4096, 100);
  });
  sink.WaitForAWrite();
  const auto t0 = Clock::now();
  EXPECT_EQ(ring.Write("more", 4, 0), 4u) << "time-out 0: the lock is free during the write";
  EXPECT_LT(ElapsedMs(t0), 50);
  EXPECT_EQ(sink.Size(), 0u) << "the sink still holds its first write";
  sink.Resume();
  writer.join();
  EXPECT_TRUE(sink.Data() == strFirst + "more");
}

}  // namespace
