// CBuffer under load: a producer storing pieces of odd sizes and a consumer
// draining into a sink, concurrently; every byte must arrive once and in
// order, through many wraps, waits and block renewals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Buffer.h"
#include "MemorySink.h"

namespace {

// The byte at offset i of the stream: no short period, so that a lost,
// repeated or reordered piece shows.
inline char StreamByte(size_t i) {
  return static_cast<char>((i * 2654435761u >> 13) ^ (i >> 9));
}

struct StressCase {
  const char* pszName;
  ULONG cbRing;
  size_t cbTotal;
  ULONG cbMaxPiece;  // producer pieces are 1 ... this, odd sizes mostly
  ULONG cbRead;      // consumer's piece, as the writer thread's 4096
  ULONG cbBatch;     // SetBatch (0: none); the producer's end calls Flush
};

class RingStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(RingStress, EveryByteArrivesOnceAndInOrder) {
  const StressCase& c = GetParam();
  std::vector<char> stream(c.cbTotal);
  for (size_t i = 0; i < c.cbTotal; ++i) stream[i] = StreamByte(i);

  CBuffer ring;
  ring.Init();
  ring.SetSize(c.cbRing);
  ASSERT_EQ(ring.Capacity(), c.cbRing);
  ring.SetBatch(c.cbBatch);
  MemorySink sink;
  sink.Reserve(c.cbTotal);

  std::atomic<bool> fDone{false};
  std::thread producer([&] {
    size_t i = 0;
    uint32_t ulSeed = 12345;
    while (i < c.cbTotal) {
      ulSeed = ulSeed * 1103515245u + 12345u;
      size_t cb = 1 + (ulSeed >> 8) % c.cbMaxPiece;
      if (cb > c.cbTotal - i) cb = c.cbTotal - i;
      ring.Write(stream.data() + i, static_cast<ULONG>(cb), SEM_INDEFINITE_WAIT);
      i += cb;
      if ((ulSeed & 0x3F000) == 0) std::this_thread::yield();  // now and then let it drain
    }
    fDone = true;
    if (c.cbBatch) ring.Flush();
  });
  APIRET rc = NO_ERROR;
  ULONG cReads = 0;
  while (rc == NO_ERROR && !(fDone && ring.ulFill == 0)) {
    rc = ring.Read(sink, c.cbRead, 100);
    ++cReads;
  }
  producer.join();
  EXPECT_EQ(rc, NO_ERROR);
  EXPECT_EQ(ring.ulFill, 0u);
  EXPECT_GT(cReads, c.cbTotal / c.cbRead / 2);

  const std::string s = sink.Data();
  ASSERT_EQ(s.size(), c.cbTotal);
  size_t iFirstBad = c.cbTotal;
  for (size_t i = 0; i < c.cbTotal; ++i)
    if (s[i] != stream[i]) {
      iFirstBad = i;
      break;
    }
  EXPECT_EQ(iFirstBad, c.cbTotal) << "first wrong byte";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RingStress,
    ::testing::Values(
        // A tiny ring of odd size: wraps and waits on almost every piece.
        StressCase{"tiny", 4099, 8u << 20, 9973, 4096, 0},
        StressCase{"one-byte-reads", 65537, 256u << 10, 3001, 1, 0},
        // Above 1 MiB: the block is renewed whenever the ring runs empty.
        StressCase{"renewing", (2u << 20) + 3, 24u << 20, 65521, 4096, 0},
        // The reader waits for whole pieces, as the writer thread does.
        StressCase{"batched", (1u << 20) + 7, 24u << 20, 9973, 65536, 65536},
        // A batch larger than the ring: the reader takes a full ring.
        StressCase{"batch-above-capacity", 4099, 4u << 20, 997, 65536, 65536}),
    [](const ::testing::TestParamInfo<StressCase>& info) {
      std::string s = info.param.pszName;
      for (char& ch : s)
        if (ch == '-') ch = '_';
      return s;
    });

}  // namespace
