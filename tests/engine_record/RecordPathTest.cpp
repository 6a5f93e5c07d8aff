// The record path without a device: buffers handed to WriteHandler as the
// mixer would hand them, the noise gate, the trailing time, the length
// limit; the writer thread puts what was stored into the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Record.h"
#include "RecordFixture.h"

namespace {

const ULONG BUFFER_BYTES = 8192;  // 44100 Hz stereo 16-bit mixer buffer

// A stereo 16-bit buffer whose largest magnitude is exactly usPeak.
std::vector<BYTE> PeakBuffer(uint16_t usPeak, unsigned uSeed) {
  std::mt19937 gen(uSeed);
  std::vector<int16_t> v(BUFFER_BYTES / 2);
  for (int16_t& s : v) s = static_cast<int16_t>(static_cast<int>(gen() % (usPeak / 2 + 1u)));
  v[gen() % v.size()] = static_cast<int16_t>(uSeed % 2 ? usPeak : -usPeak);
  std::vector<BYTE> b(BUFFER_BYTES);
  std::memcpy(b.data(), v.data(), BUFFER_BYTES);
  return b;
}

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecordPath : public RecordTest {
 protected:
  // WriteHandler raises the thread it runs on, here the test's own.
  void TearDown() override {
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
    RecordTest::TearDown();
  }
  // A recording into "take.wav" with the noise level in promille, opened
  // for 44100 Hz stereo 16-bit unless told otherwise.
  std::unique_ptr<CRecord> Open(ULONG ulNoise, ULONG ulBits = 16, ULONG ulRate = 44100,
                                ULONG ulChannels = 2) {
    strFile = Path("take" + std::to_string(++cFiles) + ".wav");
    auto pRec = std::make_unique<CRecord>(opt, strFile.c_str(), YM_OPEN_CREATE, 0, ulNoise, 200,
                                          ulChannels, 1);
    ULONG ulTag = 1;
    pRec->OpenFile(ulBits, ulRate, ulTag, ulChannels);
    return pRec;
  }
  // The data of the file after the recorder is gone.
  std::string DataAfter(std::unique_ptr<CRecord> pRec) {
    pRec.reset();
    std::string str = ReadFile(strFile);
    return str.size() >= 44 ? str.substr(44) : std::string("no header");
  }
  std::string strFile;
  int cFiles = 0;
};

struct GateCase {
  uint16_t usPeak;
  bool fOpens;
};

TEST_F(RecordPath, TheGateOpensOnlyAboveTheNoiseLevel) {
  // Level = peak x 1000 / 32767: 1638 gives 49, 1639 to 1671 give 50, 1672 gives 51.
  const GateCase aCases[] = {{1638, false}, {1639, false}, {1655, false},
                             {1671, false}, {1672, true},  {32767, true}};
  for (const GateCase& c : aCases) {
    SCOPED_TRACE(c.usPeak);
    auto pRec = Open(50);
    std::vector<BYTE> b = PeakBuffer(c.usPeak, c.usPeak);
    EXPECT_EQ(pRec->WriteHandler(b.data(), BUFFER_BYTES), 1u);
    EXPECT_EQ(pRec->fSignal, c.fOpens ? 1u : 0u);
    EXPECT_EQ(pRec->ullBytes, _qword(c.fOpens ? BUFFER_BYTES : 0u));
    std::string strData = DataAfter(std::move(pRec));
    EXPECT_EQ(strData.size(), c.fOpens ? BUFFER_BYTES : 0u);
  }
}

TEST_F(RecordPath, AfterTheSignalDropsExactlyTheTrailingBytesAreStored) {
  auto pRec = Open(50);
  EXPECT_EQ(pRec->ulTrailBytes, 35280u);
  std::vector<std::vector<BYTE>> vBuffers = {PeakBuffer(20000, 1)};
  for (unsigned u = 0; u < 7; ++u) vBuffers.push_back(PeakBuffer(1500, 10 + u));
  for (const auto& b : vBuffers) pRec->WriteHandler(const_cast<BYTE*>(b.data()), BUFFER_BYTES);
  EXPECT_EQ(pRec->ullBytes, _qword(BUFFER_BYTES + 35280u));
  EXPECT_EQ(pRec->ulTrailLeft, 1u);  // over: the gate is closed again
  EXPECT_EQ(pRec->fTrailElapsed, 0u);  // without "/end" the run goes on
  EXPECT_EQ(pRec->fEnded, 0u);
  std::string strExpected;
  for (size_t i = 0; i < 6; ++i) strExpected.append(vBuffers[i].begin(), vBuffers[i].end());
  strExpected.resize(BUFFER_BYTES + 35280u);
  std::string strData = DataAfter(std::move(pRec));
  EXPECT_TRUE(strData == strExpected);
}

TEST_F(RecordPath, TheEndOptionEndsTheRunWhenTheFirstTrailingTimeIsOver) {
  opt.fEndAfterTrail = 1;
  auto pRec = Open(50);
  std::vector<BYTE> bLoud = PeakBuffer(20000, 1), bQuiet = PeakBuffer(100, 2);
  pRec->WriteHandler(bLoud.data(), BUFFER_BYTES);
  for (int i = 0; i < 4; ++i) pRec->WriteHandler(bQuiet.data(), BUFFER_BYTES);
  EXPECT_EQ(pRec->fTrailElapsed, 0u);
  EXPECT_EQ(pRec->fEnded, 0u);
  pRec->WriteHandler(bQuiet.data(), BUFFER_BYTES);
  EXPECT_EQ(pRec->fTrailElapsed, 1u);
  EXPECT_EQ(pRec->fEnded, 1u);
  EXPECT_EQ(DosWaitEventSem(pRec->hevStop, SEM_IMMEDIATE_RETURN), NO_ERROR);
}

// The mixer's thread moves the captured audio: every buffer puts it at time
// critical +28, unless a low-priority switch is set; each case begins at the
// one before's priority.
TEST_F(RecordPath, TheCapturingThreadRunsTimeCriticalUnlessALowPrioritySwitchIsSet) {
  PTIB ptib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(&ptib, nullptr), NO_ERROR);
  const struct {
    const char* pszName;
    ULONG fLow, fRecDebug;
    ULONG ulPriority;
  } aCases[] = {
      {"default", 0, 0, (PRTYC_TIMECRITICAL << 8) | 28u},
      {"low priority", 1, 0, PRTYC_REGULAR << 8},
      {"default after the low priority", 0, 0, (PRTYC_TIMECRITICAL << 8) | 28u},
      {"record debug", 0, 1, PRTYC_REGULAR << 8},
  };
  std::vector<BYTE> b = PeakBuffer(3, 4);
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    opt.fLowPriority = c.fLow;
    opt.fRecDebug = c.fRecDebug;
    auto pRec = Open(0);
    pRec->WriteHandler(b.data(), BUFFER_BYTES);
    EXPECT_EQ(ptib->tib_ptib2->tib2_ulpri, c.ulPriority);
  }
}

TEST_F(RecordPath, WithoutGateAndMeterEveryBufferIsStoredWhole) {
  auto pRec = Open(0);
  std::vector<BYTE> b = PeakBuffer(3, 4);
  for (int i = 0; i < 3; ++i) pRec->WriteHandler(b.data(), BUFFER_BYTES);
  EXPECT_EQ(pRec->fSignal, 1u);
  EXPECT_EQ(DataAfter(std::move(pRec)).size(), 3 * BUFFER_BYTES);
}

TEST_F(RecordPath, TheLengthLimitCutsTheLastBufferAndEndsTheRun) {
  // Ten seconds at 8000 Hz 8-bit mono, in 256-byte buffers.
  auto pRec = Open(0, 8, 8000, 1);
  pRec->wav.qwEndPos = _qword(80000u);
  std::vector<BYTE> b(256);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(i);
  int cCalls = 0;
  while (!pRec->fEnded && cCalls < 1000) {
    pRec->WriteHandler(b.data(), 256);
    ++cCalls;
  }
  EXPECT_EQ(cCalls, 313);  // 312 whole buffers and 128 bytes of the last
  EXPECT_EQ(pRec->ullBytes, _qword(80000u));
  EXPECT_EQ(DataAfter(std::move(pRec)).size(), 80000u);
}

}  // namespace
