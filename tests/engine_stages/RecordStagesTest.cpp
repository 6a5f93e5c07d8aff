// The stages of the record path, each on its own over plain buffers: the
// level in promille, the noise gate, the trailing time, the length limit,
// the byte swap for standard output and the store into the ring (drained
// into a sink in memory). No file, no device.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Buffer.h"
#include "ByteSwap.h"
#include "LengthLimit.h"
#include "MemorySink.h"
#include "NoiseGate.h"
#include "RecordLevel.h"
#include "RingStore.h"
#include "TrailingTime.h"

namespace {

TEST(RecordLevel, PeakInPromilleOfFullScaleRoundedDown) {
  const struct {
    ULONG ulPeak, ulFullScale, ulPromille;
  } aCases[] = {
      {0, 32767, 0},       {1638, 32767, 49}, {1639, 32767, 50},  {1671, 32767, 50},
      {1672, 32767, 51},   {32767, 32767, 1000},
      {32768, 32767, 1000},  // a float sample at -1.0
      {127, 127, 1000},    {63, 127, 496},     // 8-bit PCM
      {5000, 0, 0},        // no full scale: no level
  };
  for (const auto& c : aCases)
    EXPECT_EQ(LevelPromille(c.ulPeak, c.ulFullScale), c.ulPromille)
        << c.ulPeak << " of " << c.ulFullScale;
}

// The gate opens strictly above the noise level; closing arms the trailing
// time only when none runs and none is over.
TEST(NoiseGate, OpensAboveTheNoiseLevelAndArmsTheTrailWhenItCloses) {
  const struct {
    ULONG ulLevel, ulNoise, ulTrailBefore;
    bool fOpens;
    ULONG ulTrailAfter;
  } aCases[] = {
      {51, 50, 0, true, 0},          {51, 50, 700, true, 0},  // signal ends a running trail
      {51, 50, 1, true, 0},          // and one that was over
      {50, 50, 0, false, 35280},     // at the noise level: closed, armed
      {0, 50, 0, false, 35280},      {49, 50, 700, false, 700},  // running: left alone
      {10, 50, 1, false, 1},         // over: not armed again
      {1, 0, 0, true, 0},            // gate off (meter only): any level is signal
      {0, 0, 0, false, 35280},
  };
  for (const auto& c : aCases) {
    ULONG ulTrailLeft = c.ulTrailBefore;
    EXPECT_EQ(GateOpens(c.ulLevel, c.ulNoise, 35280, &ulTrailLeft), c.fOpens)
        << c.ulLevel << "/" << c.ulNoise << " trail " << c.ulTrailBefore;
    EXPECT_EQ(ulTrailLeft, c.ulTrailAfter)
        << c.ulLevel << "/" << c.ulNoise << " trail " << c.ulTrailBefore;
  }
}

// 35280 bytes after the signal dropped, in 8192-byte buffers: four whole
// ones, 2512 bytes of the fifth, which ends the time; then nothing.
TEST(TrailingTime, StoresExactlyTheTrailThenNothing) {
  ULONG ulTrailLeft = 35280;
  std::vector<TrailCut> vCuts;
  for (int i = 0; i < 7; ++i) vCuts.push_back(CutToTrail(8192, &ulTrailLeft));
  const ULONG aulStore[] = {8192, 8192, 8192, 8192, 2512, 0, 0};
  for (size_t i = 0; i < vCuts.size(); ++i) {
    EXPECT_EQ(vCuts[i].cbStore, aulStore[i]) << "buffer " << i;
    EXPECT_EQ(vCuts[i].fOver, i == 4) << "buffer " << i << ": over once, at the last bytes";
  }
  EXPECT_EQ(ulTrailLeft, 1u) << "over until the gate opens again";
}

TEST(TrailingTime, EdgesOfTheCount) {
  ULONG ulTrailLeft = 0;  // none armed: nothing to store
  TrailCut cut = CutToTrail(100, &ulTrailLeft);
  EXPECT_EQ(cut.cbStore, 0u);
  EXPECT_FALSE(cut.fOver);
  EXPECT_EQ(ulTrailLeft, 0u);

  ulTrailLeft = 100;  // a buffer that ends exactly with the trail
  cut = CutToTrail(100, &ulTrailLeft);
  EXPECT_EQ(cut.cbStore, 100u);
  EXPECT_TRUE(cut.fOver);
  EXPECT_EQ(ulTrailLeft, 1u);

  ulTrailLeft = 100;  // an empty buffer (the length limit took it all)
  cut = CutToTrail(0, &ulTrailLeft);
  EXPECT_EQ(cut.cbStore, 0u);
  EXPECT_FALSE(cut.fOver);
  EXPECT_EQ(ulTrailLeft, 100u);

  ulTrailLeft = 2;  // the last byte before "over"
  cut = CutToTrail(100, &ulTrailLeft);
  EXPECT_EQ(cut.cbStore, 2u);
  EXPECT_TRUE(cut.fOver);
}

TEST(LengthLimit, CutsTheBufferThatCrossesTheEnd) {
  const _qword q5G = _qword(5u) * _qword(0x40000000u);
  const struct {
    _qword qwStored, qwEnd;
    ULONG cb, cbFits;
    bool fReached;  // after the fitting bytes are stored
  } aCases[] = {
      {_qword(0u), qwAllOnes, 4096, 4096, false},  // no limit
      {q5G, qwAllOnes, 4096, 4096, false},
      {_qword(79872u), _qword(80000u), 256, 128, true},
      {_qword(79744u), _qword(80000u), 256, 256, true},  // ends exactly
      {_qword(0u), _qword(80000u), 256, 256, false},
      {_qword(80000u), _qword(80000u), 256, 0, true},
      {_qword(90000u), _qword(80000u), 256, 0, true},  // past it already
      {q5G, q5G + _qword(100u), 4096, 100, true},       // beyond 32 bits
      {_qword(0u), _qword(0u), 256, 0, true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(testing::Message() << c.qwStored.ulHi << ":" << c.qwStored.ulLo << " of "
                                    << c.qwEnd.ulHi << ":" << c.qwEnd.ulLo);
    const ULONG cbFits = FitToLength(c.qwStored, c.qwEnd, c.cb);
    EXPECT_EQ(cbFits, c.cbFits);
    const _qword qwAfter = c.qwStored > c.qwEnd ? c.qwStored : c.qwStored + _qword(cbFits);
    EXPECT_EQ(LengthReached(qwAfter, c.qwEnd), c.fReached);
  }
  EXPECT_FALSE(LengthReached(qwAllOnes, qwAllOnes)) << "no limit is never reached";
}

TEST(ByteSwap, SwapsEveryWholeSampleAndLeavesAnOddByte) {
  std::vector<BYTE> v = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x7F};
  SwapSampleBytes(v.data(), 6);
  EXPECT_EQ(v, (std::vector<BYTE>{0x02, 0x01, 0x04, 0x03, 0xFF, 0xFE, 0x7F}));
  SwapSampleBytes(v.data(), 7);
  EXPECT_EQ(v, (std::vector<BYTE>{0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x7F}))
      << "twice is the original; the odd last byte stays";
  SwapSampleBytes(v.data(), 1);
  SwapSampleBytes(nullptr, 0);
  EXPECT_EQ(v[0], 0x01);
}

class RingStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ring_.Init();
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtx_, 0, FALSE), NO_ERROR);
  }
  void TearDown() override { DosCloseMutexSem(hmtx_); }
  CBuffer ring_;
  HMTX hmtx_ = 0;
  MemorySink sink_;
};

TEST_F(RingStoreTest, StoresTheBytesAndCountsThem) {
  ring_.SetSize(1000);
  _qword qwStored(7u);
  const std::string a = Pattern(600), b = Pattern(300, 600);
  StoreInRing(ring_, a.data(), 600, hmtx_, &qwStored);
  StoreInRing(ring_, b.data(), 300, hmtx_, &qwStored);
  EXPECT_EQ(qwStored, _qword(907u));
  EXPECT_EQ(ring_.ulFill, 900u);
  ASSERT_EQ(ring_.Read(sink_, 4096, 0), NO_ERROR);
  EXPECT_EQ(sink_.Data(), Pattern(900));
}

// A buffer larger than the free space waits until the writer has made room
// (the ring's record-path wait), and the count holds every byte; another
// thread reads the count under the mutex meanwhile.
TEST_F(RingStoreTest, WaitsForRoomAndTheCountIsReadUnderTheMutex) {
  ring_.SetSize(1000);
  _qword qwStored;
  const std::string s = Pattern(5000);
  std::atomic<bool> fDone{false};
  std::thread reader([&] {
    while (!fDone || ring_.ulFill) {
      DosRequestMutexSem(hmtx_, SEM_INDEFINITE_WAIT);
      const _qword q = qwStored;
      DosReleaseMutexSem(hmtx_);
      EXPECT_LE(q, _qword(5000u));
      ring_.Read(sink_, 333, 20);
    }
  });
  for (size_t i = 0; i < s.size(); i += 1250)
    StoreInRing(ring_, s.data() + i, 1250, hmtx_, &qwStored);
  fDone = true;
  reader.join();
  EXPECT_EQ(qwStored, _qword(5000u));
  EXPECT_TRUE(sink_.Data() == s);
}

}  // namespace
