// The device wrapper's edge cases: the end of a playback in its first
// buffer, stream errors, Pause from inside a handler, Close twice, failing
// commands and their texts, debug mode.
#include <atomic>
#include <chrono>
#include <thread>

#include "DartFixture.h"
#include "Malloc.h"
#include "Mem.h"
#include "Sem.h"
#include "Thread.h"
#include "mciLib.h"

namespace {

using std::chrono::milliseconds;

// A mixer routine standing in for the module's: records what it was given.
std::vector<PMCI_MIX_BUFFER> g_queued;
ULONG FakeQueue(ULONG, PMCI_MIX_BUFFER pBuffer, ULONG ulCount) {
  for (ULONG i = 0; i < ulCount; ++i) g_queued.push_back(pBuffer + i);
  return 0;
}

std::string ErrorText(ULONG rc) {
  CHAR sz[261] = "";
  mciGetErrorString(rc, sz, 260);
  return sz;
}

TEST_F(DartTest, AFirstReadHandlerOfZeroEndsThePlaybackAfterTheFirstBuffer) {
  SetDevices("sim:pace=fast");
  TestDart d(4);
  d.onRead = [](PVOID, ULONG) { return 0u; };
  OpenPlay(d, 4096);
  d.Start();
  ASSERT_TRUE(d.WaitEnd(5000));
  EXPECT_EQ(d.pMixBuffers[0].ulFlags, MIX_BUFFER_EOS);
  EXPECT_EQ(d.pMixBuffers[0].ulBufferLength, 0u);
  EXPECT_EQ(d.ReadCount(), 1u);  // the loop stopped at the first buffer
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(d.EndCount(), 1u);
  EXPECT_EQ(d.ulCurrentBuffer, 0u);  // the end does not advance
}

struct PlayEventCase {
  const char* name;
  ULONG ulFlags, ulStatus;
  bool fEosBuffer;    // the completed descriptor is the end-of-stream one
  bool fRefill;       // descriptor ulCurrentBuffer is refilled and queued
  bool fEnd;          // EndOfStream runs
};

TEST_F(DartTest, PlayEventsRefillTheCurrentDescriptorAndAdvanceRoundRobin) {
  const PlayEventCase cases[] = {
      {"write complete", MIX_WRITE_COMPLETE, 0, false, true, false},
      {"underrun", MIX_WRITE_COMPLETE | MIX_STREAM_ERROR, ERROR_DEVICE_UNDERRUN, false, true, false},
      {"stream error, other status", MIX_WRITE_COMPLETE | MIX_STREAM_ERROR, 5001, false, false, false},
      {"stream error, status 0", MIX_WRITE_COMPLETE | MIX_STREAM_ERROR, 0, false, false, false},
      {"other event", MIX_READ_COMPLETE, 0, false, false, false},
      {"end of stream played", MIX_WRITE_COMPLETE, 0, true, false, true},
  };
  SetDevices("sim:pace=fast");
  for (const PlayEventCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDart d(4);
    ULONG cbFill = 1000;
    d.onRead = [&](PVOID p, ULONG cb) {
      EXPECT_EQ(p, d.pMixBuffers[3].pBuffer);
      EXPECT_EQ(cb, 2048u);
      return cbFill;
    };
    OpenPlay(d, 2048);
    d.MixSetupParms.pmixWrite = FakeQueue;  // not started: the module streams nothing
    g_queued.clear();
    d.ulCurrentBuffer = 3;
    d.pMixBuffers[1].ulFlags = c.fEosBuffer ? MIX_BUFFER_EOS : 0;
    EXPECT_EQ(CDart::MixPlayHandler(c.ulStatus, &d.pMixBuffers[1], c.ulFlags), 1);
    EXPECT_EQ(d.ReadCount(), c.fRefill ? 1u : 0u);
    EXPECT_EQ(d.EndCount(), c.fEnd ? 1u : 0u);
    EXPECT_EQ(d.ulCurrentBuffer, c.fEnd ? 3u : 0u);  // wraps from 3 to 0
    if (c.fRefill) {
      ASSERT_EQ(g_queued.size(), 1u);
      EXPECT_EQ(g_queued[0], &d.pMixBuffers[3]);  // the current one, not the completed one
      EXPECT_EQ(d.pMixBuffers[3].ulBufferLength, cbFill);
      EXPECT_EQ(d.pMixBuffers[3].ulFlags, 0u);
    } else {
      EXPECT_TRUE(g_queued.empty());
    }
    EXPECT_NE(d.tidCallback, 0u);
    // A refill of 0 bytes marks the descriptor as the end of the stream.
    cbFill = 0;
    d.ulCurrentBuffer = 3;
    g_queued.clear();
    d.pMixBuffers[1].ulFlags = 0;
    CDart::MixPlayHandler(0, &d.pMixBuffers[1], MIX_WRITE_COMPLETE);
    EXPECT_EQ(d.pMixBuffers[3].ulFlags, MIX_BUFFER_EOS);
    EXPECT_EQ(d.pMixBuffers[3].ulBufferLength, 0u);
    EXPECT_EQ(g_queued.size(), 1u);
  }
}

TEST_F(DartTest, RecordEventsHandTheDataOnAndRequeueTheCurrentDescriptor) {
  SetDevices("sim:capture=counter,pace=fast");
  TestDart d(4);
  std::vector<PVOID> handed;
  d.onWrite = [&](PVOID p, ULONG cb) {
    handed.push_back(p);
    EXPECT_EQ(cb, 100u);
    return 77u;
  };
  OpenRecord(d, 4096);
  EXPECT_EQ(d.ConnectCount(), 1u);
  d.MixSetupParms.pmixRead = FakeQueue;
  g_queued.clear();
  d.pMixBuffers[2].ulBufferLength = 100;  // came back short
  EXPECT_EQ(CDart::MixRecordHandler(0, &d.pMixBuffers[2], MIX_READ_COMPLETE), 77);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], d.pMixBuffers[2].pBuffer);
  ASSERT_EQ(g_queued.size(), 1u);
  EXPECT_EQ(g_queued[0], &d.pMixBuffers[0]);  // round-robin: descriptor 0 first
  EXPECT_EQ(d.pMixBuffers[0].ulBufferLength, 4096u);
  EXPECT_EQ(d.ulCurrentBuffer, 1u);

  d.ulCurrentBuffer = 3;
  d.pMixBuffers[2].ulBufferLength = 100;
  CDart::MixRecordHandler(0, &d.pMixBuffers[2], MIX_READ_COMPLETE);
  EXPECT_EQ(g_queued.back(), &d.pMixBuffers[3]);
  EXPECT_EQ(d.ulCurrentBuffer, 0u);

  // A descriptor without a buffer is re-queued without calling the handler.
  PVOID pSaved = d.pMixBuffers[1].pBuffer;
  d.pMixBuffers[1].pBuffer = nullptr;
  EXPECT_EQ(CDart::MixRecordHandler(0, &d.pMixBuffers[1], MIX_READ_COMPLETE), 0);
  d.pMixBuffers[1].pBuffer = pSaved;
  EXPECT_EQ(handed.size(), 2u);
  EXPECT_EQ(g_queued.size(), 3u);
  EXPECT_EQ(d.ulCurrentBuffer, 1u);
}

TEST_F(DartTest, EventsAfterCloseTouchNothing) {
  SetDevices("sim:pace=fast");
  TestDart d(2);
  OpenPlay(d, 2048);
  MCI_MIX_BUFFER stale = d.pMixBuffers[0];
  d.Close();
  EXPECT_EQ(CDart::MixPlayHandler(0, &stale, MIX_WRITE_COMPLETE), 1);
  EXPECT_EQ(CDart::MixRecordHandler(0, &stale, MIX_READ_COMPLETE), 0);
  EXPECT_EQ(d.ReadCount() + d.WriteCount() + d.EndCount(), 0u);
  EXPECT_EQ(CDart::MixPlayHandler(0, nullptr, MIX_WRITE_COMPLETE), 1);
}

// An event that the mixer has begun but that has not reached the wrapper
// yet (its thread lost the processor just before the call) when another
// thread closes the device: Close frees no descriptor that the event will
// still read. Held shorter than the mixer's bounded wait, Close waits for
// it; held longer, Close returns all the same and leaves the descriptors
// allocated for it. Either way the late event refills nothing.
struct HeldEventCase {
  const char* name;
  ULONG msHeld;
  bool fCloseWaits;  // the held event returned before Close did
};

TEST_F(DartTest, CloseFreesNoDescriptorThatAnEventOnItsWayInStillReads) {
  const HeldEventCase cases[] = {
      {"held shorter than the release waits", 600, true},
      {"held longer than the release waits", 4000, false},
  };
  for (const HeldEventCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetDevices("sim:pace=real");
    TestDart d(4);
    d.onRead = [](PVOID, ULONG cb) { return cb; };
    OpenPlay(d, 2048);
    d.Start();
    const HeldEvents before = ProxyHeldEvents();
    ProxyHoldEvent(c.msHeld);
    ASSERT_TRUE(WaitFor([&] { return ProxyHeldEvents().cBegun == before.cBegun + 1; }, 5000));
    PMCI_MIX_BUFFER pDescriptors = d.pMixBuffers;
    const ULONG cRead = d.ReadCount();  // the mixer's thread is held: no other event comes
    const auto t0 = std::chrono::steady_clock::now();
    d.Close();
    const double dCloseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(ProxyHeldEvents().cReturned == before.cReturned + 1, c.fCloseWaits) << dCloseMs << " ms";
    EXPECT_EQ(YmIsHeapBlock(pDescriptors), !c.fCloseWaits) << "descriptors kept";
    EXPECT_LT(dCloseMs, c.msHeld + (c.fCloseWaits ? 2000.0 : 0.0)) << "Close is bounded";
    ASSERT_TRUE(WaitFor([&] { return ProxyHeldEvents().cReturned == before.cReturned + 1; }, 10000));
    EXPECT_EQ(d.ReadCount(), cRead) << "the late event refilled a buffer";
    EXPECT_EQ(d.pMixBuffers, nullptr);
    if (!c.fCloseWaits) YmFree(&pDescriptors);
  }
}

// Pause from inside a handler returns at once; the pause itself waits for
// the mutex that the callback holds, so it shows only after the callback.
// Paced in real time, so that the pause thread finds the mutex free between
// two callbacks (the first buffers are filled by Start on this thread).
TEST_F(DartTest, PauseFromInsideAHandlerTakesEffectFromAnotherThread) {
  const ULONG kPauseAt = 10, kEndAt = 40;
  for (bool fPlaying : {true, false}) {
    SCOPED_TRACE(fPlaying ? "playing" : "recording");
    std::string trace = File(fPlaying ? "-play.trace" : "-record.trace");
    SetTrace(trace);
    SetDevices(fPlaying ? "sim:pace=real" : "sim:capture=counter,pace=real");
    TestDart d(8);
    std::atomic<ULONG> n{0};
    std::atomic<double> dPauseMs{-1};
    std::atomic<size_t> cPausedInside{99};
    std::atomic<ULONG> ulCallbackTid{0};
    auto handler = [&](PVOID, ULONG cb) -> ULONG {
      ULONG k = ++n;
      if (k == kPauseAt) {
        ulCallbackTid = d.tidCallback.load();
        auto t0 = std::chrono::steady_clock::now();
        d.Pause();
        dPauseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::this_thread::sleep_for(milliseconds(30));
        cPausedInside = TraceCount(trace, "pause");
      }
      if (k == kEndAt) d.Signal();
      return k >= kEndAt && fPlaying ? 0 : cb;
    };
    if (fPlaying)
      d.onRead = handler;
    else
      d.onWrite = handler;
    if (fPlaying)
      OpenPlay(d, 2048);
    else
      OpenRecord(d, 2048);
    d.Start();
    ASSERT_TRUE(WaitFor([&] { return TraceCount(trace, "pause") == 1; }, 5000));
    EXPECT_EQ(cPausedInside.load(), 0u);
    EXPECT_GE(dPauseMs.load(), 0.0);
    EXPECT_LT(dPauseMs.load(), 1000.0);
    EXPECT_NE(ulCallbackTid.load(), 0u);
    EXPECT_NE(ulCallbackTid.load(), YmGetThreadID());
    ASSERT_TRUE(WaitFor([&] { return d.cPauseThreads.load() == 0; }, 5000));
    std::this_thread::sleep_for(milliseconds(50));  // a buffer in the device may still complete
    ULONG cPaused = n.load();
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(n.load(), cPaused) << "callbacks went on while paused";
    EXPECT_LT(cPaused, kEndAt);
    d.Resume();
    ASSERT_TRUE(d.WaitEnd(10000));
    EXPECT_GE(n.load(), kEndAt);
    d.Close();
    EXPECT_EQ(TraceCount(trace, "resume"), 1u);
  }
}

TEST_F(DartTest, CloseTwiceSendsStopDeallocateAndCloseOnce) {
  SetDevices("sim:pace=real");
  TestDart d(4);
  d.onRead = [](PVOID, ULONG cb) { return cb; };
  OpenPlay(d, 2048);
  d.Start();
  std::this_thread::sleep_for(milliseconds(50));
  ProxyClear();
  d.Close();
  d.Close();
  std::vector<ProxyCall> calls = ProxyLog();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].usMessage, MCI_STOP);
  EXPECT_EQ(calls[0].ulFlags, MCI_WAIT);
  EXPECT_EQ(calls[1].usMessage, MCI_BUFFER);
  EXPECT_EQ(calls[1].ulFlags, MCI_WAIT | MCI_DEALLOCATE_MEMORY);
  EXPECT_EQ(calls[2].usMessage, MCI_CLOSE);
  EXPECT_EQ(calls[2].ulFlags, MCI_WAIT);
  for (const ProxyCall& c : calls) EXPECT_EQ(c.ulResult, 0u) << c.usMessage;
  EXPECT_EQ(d.usDeviceID, 0u);
  EXPECT_EQ(d.fStarted, 0u);
  EXPECT_EQ(d.pMixBuffers, nullptr);
  ULONG cRead = d.ReadCount();
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(d.ReadCount(), cRead) << "callbacks after Close";
}

TEST_F(DartTest, TheDefaultEndOfStreamClosesTheDeviceFromTheCallback) {
  SetDevices("sim:pace=fast");
  TestDart d(4);
  d.fCloseAtEnd = true;
  ULONG n = 0;
  d.onRead = [&](PVOID, ULONG cb) { return ++n <= 10 ? cb : 0; };
  OpenPlay(d, 4096);
  USHORT usID = d.usDeviceID;
  d.Start();
  ASSERT_TRUE(d.WaitEnd(5000));
  // The callback's Close sets the device ID to 0 and frees the descriptors
  // under hmtxDart.
  ASSERT_TRUE(WaitFor([&] { return d.usDeviceID == 0; }, 5000));
  {
    CSem lock(d.hmtxDart, 5000);
    EXPECT_EQ(d.pMixBuffers, nullptr);
  }
  EXPECT_EQ(d.usDeviceID, 0u);
  std::vector<USHORT> tail;
  for (const ProxyCall& c : ProxyLog())
    if (c.usDeviceID == usID && (c.usMessage == MCI_STOP || c.usMessage == MCI_CLOSE || c.usMessage == MCI_BUFFER))
      tail.push_back(c.usMessage);
  EXPECT_EQ(tail, (std::vector<USHORT>{MCI_BUFFER, MCI_STOP, MCI_BUFFER, MCI_CLOSE}));
}

struct OpenFailure {
  const char* pszLabel;
  const char* pszDevices;
  USHORT usIndex;
  ULONG ulBits;
  ULONG ulCount;
  std::vector<USHORT> closeSends;  // what the later Close sends
};

TEST_F(DartTest, AFailingOpenThrowsLabelCodeAndTextAndCloseStaysHarmless) {
  const OpenFailure cases[] = {
      {"MCI_OPEN", "sim", 3, 16, 4, {}},
      {"MCI_MIXSETUP", "sonilo_no_such_pcm", 0, 16, 4, {MCI_CLOSE}},
      {"MCI_MIXSETUP", "sim", 0, 12, 4, {MCI_CLOSE}},
      {"MCI_BUFFER", "sim", 0, 16, 0, {MCI_CLOSE}},
      {"MCI_BUFFER", "sim", 0, 16, 5000, {MCI_CLOSE}},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(std::string(c.pszLabel) + " " + c.pszDevices);
    SetDevices(c.pszDevices);
    TestDart d(c.ulCount);
    ProxyClear();
    std::string text;
    try {
      d.Open(1, c.usIndex, 4096, c.ulBits, 44100, MCI_WAVE_FORMAT_PCM, 2, 0);
      ADD_FAILURE() << "Open did not throw";
    } catch (const CString& s) {
      text = s.Text();
    }
    std::vector<ProxyCall> calls = ProxyLog();
    ASSERT_FALSE(calls.empty());
    ULONG rc = calls.back().ulResult;
    EXPECT_NE(rc & 0xFFFF, 0u);
    EXPECT_EQ(text, std::string(c.pszLabel) + ":\nError " + std::to_string(rc) + ": " + ErrorText(rc) + "\n");
    EXPECT_GT(ErrorText(rc).size(), 5u);
    EXPECT_EQ(d.fStarted, 0u);
    if (c.closeSends.empty()) {
      EXPECT_EQ(d.usDeviceID, 0u);
    }
    ProxyClear();
    d.Close();
    d.Close();
    EXPECT_EQ(ProxyMessages(), c.closeSends);
    EXPECT_EQ(d.usDeviceID, 0u);
  }
}

TEST_F(DartTest, MissingModulesAndFunctionsAreNamedInTheError) {
  SetDevices("sim");
  MciLibUnload();
  ASSERT_NE(MciLibLoadModules("MCIAPI", "/nonexistent/sonilo/MDM.so"), 0u);
  TestDart d(4);
  std::string text;
  try {
    OpenPlay(d, 4096);
  } catch (const CString& s) {
    text = s.Text();
  }
  EXPECT_EQ(text, "MCI_OPEN:\nError 4294967295: MDM.DLL ist nicht geladen\n");
  d.Close();
  LoadTestModules();
}

TEST_F(DartTest, DebugModeSendsNoCommandAndStreamsNothing) {
  SetDevices("sim:pace=fast");
  TestDart d(4, 1);
  OpenRecord(d, 4096);
  d.Start();
  OpenPlay(d, 4096);
  d.Start();
  d.SetVolume(50);
  EXPECT_EQ(d.GetVolume(), 0u);
  d.SetMasterVolume(50);
  EXPECT_EQ(d.GetMasterVolume(), 0u);
  d.Pause();
  d.Resume();
  EXPECT_EQ(d.fStarted, 1u);
  EXPECT_EQ(d.usDeviceID, 0u);
  d.Close();
  EXPECT_TRUE(ProxyLog().empty());
  EXPECT_EQ(d.ReadCount() + d.WriteCount(), 0u);
  EXPECT_EQ(d.pMixBuffers, nullptr);
}

}  // namespace
