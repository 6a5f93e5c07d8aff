// The mixer over the simulated device: bytes in order, the counter pattern,
// pacing, underruns, overruns, pause, and commands from the event routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "MmpmModules.h"

namespace {

// Plays `total` bytes in buffers of `size` and returns what the device got.
struct PlayResult {
  ULONG rc;
  std::vector<StreamEvent> events;
};

// Runs one stream from Open to Close and leaves the checks on bytes and events to the caller, who
// must test rc first. pos carries the stream position from one fill to the next, so the pattern
// runs on across buffer borders; once total is used up, n is 0 and the stream ends.
PlayResult PlayPattern(size_t total, ULONG size, ULONG count, StreamFormat format = {}) {
  TestStream s(0, true, format, count, size);
  size_t pos = 0;
  s.fill = [&](uint8_t* p, ULONG cb) {
    ULONG n = static_cast<ULONG>(std::min<size_t>(cb, total - pos));
    for (ULONG i = 0; i < n; ++i) p[i] = PatternByte(pos + i);
    pos += n;
    return n;
  };
  PlayResult r{s.Open(), {}};
  if (r.rc) return r;
  EXPECT_EQ(s.Start(), 0u);
  EXPECT_TRUE(s.WaitDone(10000));
  r.events = s.Events();
  EXPECT_EQ(s.Close(), 0u);
  return r;
}

using SimDevice = TracedDeviceTest;

TEST_F(SimDevice, PlaybackFileHoldsExactlyTheBytesPlayedInOrder) {
  SetDevices("sim:pace=fast,play=" + out_);
  const size_t total = 10 * 4096 + 1000;  // ten full buffers and a partial last one
  PlayResult r = PlayPattern(total, 4096, 4);
  ASSERT_EQ(r.rc, 0u) << Mdm::Get().Text(r.rc);
  std::vector<uint8_t> got = ReadFile(out_);
  ASSERT_EQ(got.size(), total);
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(got[i], PatternByte(i)) << "byte " << i;
  // eleven data buffers and the empty end-of-stream one, all completed plainly
  ASSERT_EQ(r.events.size(), 12u);
  for (const StreamEvent& e : r.events) {
    EXPECT_EQ(e.flags, MIX_WRITE_COMPLETE);
    EXPECT_EQ(e.status, 0u);
  }
  EXPECT_EQ(r.events[10].length, 1000u);
  EXPECT_EQ(r.events[11].length, 0u);
  std::vector<std::string> lines = ReadLines(trace_);
  EXPECT_EQ(TraceTimes(lines, "done").size(), 12u);
  EXPECT_EQ(TraceTimes(lines, "start").size(), 1u);
  EXPECT_EQ(TraceTimes(lines, "end").size(), 1u);
  EXPECT_EQ(TraceTimes(lines, "close").size(), 1u);
}

// As fast as possible the device takes every queued buffer that follows the
// first in one transfer; each still completes on its own, in order. Paced in
// real time, it gets one buffer per transfer.
TEST_F(SimDevice, FastDeviceTakesQueuedBuffersInOneTransferAndCompletesEachInOrder) {
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "real time");
    // Both passes use the fixture's file names, so what the first one left must not be counted in
    // the second.
    std::remove(out_.c_str());
    std::remove(trace_.c_str());
    SetDevices(std::string("sim:pace=") + (fast ? "fast" : "real") + ",play=" + out_);
    const ULONG size = 4096;
    // 40 buffers give the fast device many chances to find several queued; six of 4096 bytes at
    // 176.4 bytes per ms keep the paced pass near 140 ms.
    const size_t buffers = fast ? 40 : 6;
    TestStream s(0, true, {}, 4, size);
    size_t pos = 0;
    s.fill = [&](uint8_t* p, ULONG cb) {
      ULONG n = static_cast<ULONG>(std::min<size_t>(cb, buffers * size - pos));
      for (ULONG i = 0; i < n; ++i) p[i] = PatternByte(pos + i);
      pos += n;
      return n;
    };
    StreamRun run = RunToEnd(s);
    ASSERT_TRUE(run.ok);
    std::vector<uint8_t> got = ReadFile(out_);
    ASSERT_EQ(got.size(), buffers * size);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], PatternByte(i)) << "byte " << i;
    ASSERT_EQ(run.events.size(), buffers + 1);  // and the empty end-of-stream buffer
    // run.queued holds four addresses, so completion 4 must bring back the first buffer again and
    // completion 5 the second. The end-of-stream buffer is left out, its length being 0.
    ExpectRoundRobinCompletions(run.events, run.queued, buffers, size);
    std::vector<unsigned> sizes = TransferSizes(trace_);
    if (!fast) {
      EXPECT_TRUE(sizes.empty()) << sizes.size() << " transfers of several buffers";
      continue;
    }
    ASSERT_FALSE(sizes.empty()) << "no transfer of more than one buffer";
    for (unsigned n : sizes) EXPECT_LE(n, 4u);  // never more than were queued
  }
}

TEST_F(SimDevice, EventRoutineRunsOnALayerThreadOfItsOwn) {
  SetDevices("sim:pace=fast");
  PlayResult r = PlayPattern(3 * 512, 512, 2);
  ASSERT_EQ(r.rc, 0u);
  ASSERT_FALSE(r.events.empty());
  ULONG mine = ThreadId();
  for (const StreamEvent& e : r.events) {
    // Thread 1 is the process's first thread, so an event thread has to be 2 or higher. All events
    // of the stream must also share one thread.
    EXPECT_GE(e.tid, 2u);
    EXPECT_NE(e.tid, mine);
    EXPECT_EQ(e.tid, r.events[0].tid);
  }
}

TEST_F(SimDevice, BuffersQueuedAfterTheEndOfStreamAreNotPlayed) {
  SetDevices("sim:pace=fast,play=" + out_);
  TestStream s(0, true, {}, 4, 256);
  // The buffers are queued by hand rather than through Start, because Refill marks only empty
  // buffers as the end and Start stops there. Here the marked buffer carries data, and two more
  // follow it.
  ASSERT_EQ(s.Open(), 0u);
  for (int i = 0; i < 4; ++i) {
    std::fill_n(static_cast<uint8_t*>(s.buffers[i].pBuffer), 256, static_cast<uint8_t>(i + 1));
    s.buffers[i].ulBufferLength = 256;
    s.buffers[i].ulFlags = i == 1 ? MIX_BUFFER_EOS : 0;
  }
  ASSERT_EQ(s.setup.pmixWrite(s.setup.ulMixHandle, s.buffers.data(), 4), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  EXPECT_EQ(s.Close(), 0u);
  // The marked buffer's own 256 bytes are played as well; the buffers of 3s and 4s must neither
  // reach the file nor raise events.
  std::vector<uint8_t> want(256, 1);
  want.insert(want.end(), 256, 2);
  EXPECT_EQ(ReadFile(out_), want);
  EXPECT_EQ(s.Events().size(), 2u);
}

// Checks the counter pattern over a recording: word k at byte 4k holds k.
void ExpectCounter(const std::vector<uint8_t>& data, uint64_t start) {
  for (size_t i = 0; i < data.size(); ++i) {
    uint64_t p = start + i;
    // The words are 32 bits, low byte first. Stream byte 1000 is the low byte of word 250, so 0xFA
    // is wanted; byte 1002 is byte 2 of the same word, so 0.
    uint8_t want = static_cast<uint8_t>(static_cast<uint32_t>(p / 4) >> (8 * (p % 4)));
    ASSERT_EQ(data[i], want) << "stream byte " << p;
  }
}

TEST_F(SimDevice, CaptureCounterIsContinuousAcrossBuffers) {
  SetDevices("sim:pace=fast,capture=counter");
  // 8-bit mono with a buffer size that is no multiple of 4
  TestStream s(0, false, {MCI_WAVE_FORMAT_PCM, 8, 8000, 1}, 4, 1002);
  std::vector<uint8_t> recorded;
  s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
  // Must be set before Start. Left at 0, HandleEvent would drop every buffer and done_ would never
  // be set, so WaitDone would time out.
  s.records = 50;
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  EXPECT_EQ(s.Close(), 0u);
  ASSERT_EQ(recorded.size(), 50u * 1002);
  // 1002 is 4 * 250 + 2, so the second buffer begins in the middle of word 250, and a restart or a
  // skip at a buffer border would show.
  ExpectCounter(recorded, 0);
}

TEST_F(SimDevice, CaptureFromFileEndsOrLoops) {
  std::string in = out_ + ".in";
  std::vector<uint8_t> input(3000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = PatternByte(i);
  WriteFile(in, input);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looped" : "ended");
    SetDevices("sim:pace=fast,capture=" + in + (loop ? ",loop=1" : ""));
    TestStream s(0, false, {MCI_WAVE_FORMAT_PCM, 16, 8000, 1}, 2, 1024);
    std::vector<uint8_t> recorded;
    s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
    s.records = loop ? 6 : 3;  // 3000 bytes: two full buffers and 952 bytes
    ASSERT_EQ(s.Open(), 0u);
    ASSERT_EQ(s.Start(), 0u);
    ASSERT_TRUE(s.WaitDone(5000));
    EXPECT_EQ(s.Close(), 0u);
    if (!loop) {
      // The last buffer must report 952 bytes, not a padded 1024, for the two to be equal.
      EXPECT_EQ(recorded, input);
    } else {
      // 6144 bytes pass the end of the input twice. The first wrap lies inside the third buffer:
      // 952 bytes from the end of the file, then 72 from its start.
      ASSERT_EQ(recorded.size(), 6u * 1024);
      for (size_t i = 0; i < recorded.size(); ++i) ASSERT_EQ(recorded[i], input[i % input.size()]) << i;
    }
  }
  std::remove(in.c_str());
}

TEST_F(SimDevice, RealPacingSpacesBuffersByTheirDurationFastDoesNot) {
  // 8000 Hz, 16-bit mono: 320 bytes are 20 ms.
  const StreamFormat format{MCI_WAVE_FORMAT_PCM, 16, 8000, 1};
  for (bool real : {true, false}) {
    SCOPED_TRACE(real ? "real" : "fast");
    std::remove(trace_.c_str());
    SetDevices(std::string("sim:pace=") + (real ? "real" : "fast"));
    auto t0 = std::chrono::steady_clock::now();
    PlayResult r = PlayPattern(12 * 320, 320, 2, format);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(r.rc, 0u);
    std::vector<double> done = TraceTimes(ReadLines(trace_), "done");
    ASSERT_EQ(done.size(), 13u);
    double span = done.back() - done.front();
    if (real) {
      // 12 buffers of 20 ms, the first two held by the device at once, and the drain
      // (single intervals vary: a late wake-up is caught up by the next buffer)
      EXPECT_GT(span, 0.18);
      EXPECT_LT(span, 1.5);
      // Nine intervals of 20 ms are 180 ms; a tenth is allowed for jitter, which leaves 162 ms as
      // the least.
      EXPECT_GT(done.back() - done[2], 9 * 0.020 * 0.9);
    } else {
      // 240 ms of audio done in less than 100 ms shows that the buffers did not wait for the
      // clock.
      EXPECT_LT(span, 0.1);
      EXPECT_LT(elapsed, 1.0);
    }
  }
}

TEST_F(SimDevice, LateRefillGivesAnUnderrunEventAndPlaysOn) {
  SetDevices("sim:pace=real,play=" + out_);
  const StreamFormat format{MCI_WAVE_FORMAT_PCM, 16, 8000, 1};  // 800 bytes: 50 ms
  const ULONG size = 800;
  TestStream s(0, true, format, 2, size);
  size_t pos = 0, total = 10 * size;
  s.fill = [&](uint8_t* p, ULONG cb) {
    ULONG n = static_cast<ULONG>(std::min<size_t>(cb, total - pos));
    for (ULONG i = 0; i < n; ++i) p[i] = PatternByte(pos + i);
    pos += n;
    // Start fills two buffers and each completion one more, so the fifth fill runs in the third
    // completion's event. Only the fourth buffer is queued then, 50 ms of sound against a stall of
    // 300 ms. pos has this value after one fill only, so there is one stall.
    if (pos == 5 * size) std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the device runs dry
    return n;
  };
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  EXPECT_EQ(s.Close(), 0u);
  std::vector<StreamEvent> events = s.Events();
  // An underrun comes as a completion with the error flag added, so the event still returns its
  // buffer.
  size_t underruns = std::count_if(events.begin(), events.end(), [](const StreamEvent& e) {
    return e.flags == (MIX_WRITE_COMPLETE | MIX_STREAM_ERROR) && e.status == ERROR_DEVICE_UNDERRUN;
  });
  EXPECT_EQ(underruns, 1u);
  EXPECT_EQ(events.size(), 11u);  // every buffer came back once, underrun or not
  // The late data is played in full: an underrun delays bytes but must not drop or repeat them.
  std::vector<uint8_t> got = ReadFile(out_);
  ASSERT_EQ(got.size(), total);
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(got[i], PatternByte(i));
  EXPECT_EQ(TraceTimes(ReadLines(trace_), "underrun").size(), 1u);
}

TEST_F(SimDevice, NoQueuedBufferOverrunsCountsTheLossAndReportsItAtClose) {
  SetDevices("sim:pace=real,capture=counter");
  const StreamFormat format{MCI_WAVE_FORMAT_PCM, 16, 8000, 1};  // 1600 bytes: 100 ms
  TestStream s(0, false, format, 2, 1600);
  std::vector<uint8_t> recorded;
  s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
  s.records = 3;  // then nothing is queued any more
  ASSERT_EQ(s.Open(), 0u);
  // Capturing has to span Close, since the report of the loss is expected there.
  testing::internal::CaptureStderr();
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  // One buffer is still queued and takes 100 ms more; HandleEvent ignores it. The rest of the wait
  // brings input that has no buffer to go to.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(s.Close(), 0u);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(recorded.size(), 3u * 1600);
  ExpectCounter(recorded, 0);
  EXPECT_NE(err.find("audio input lost"), std::string::npos) << err;
  EXPECT_NE(err.find("frames"), std::string::npos) << err;
  EXPECT_FALSE(TraceTimes(ReadLines(trace_), "overrun").empty());
}

TEST_F(SimDevice, SlowConsumerLosesInputAndTheCounterShowsTheGap) {
  SetDevices("sim:pace=real,capture=counter");
  const StreamFormat format{MCI_WAVE_FORMAT_PCM, 16, 8000, 1};
  TestStream s(0, false, format, 2, 160);
  std::vector<uint8_t> recorded;
  int calls = 0;
  s.consume = [&](const uint8_t* p, ULONG n) {
    recorded.insert(recorded.end(), p, p + n);
    // The two buffers hold 20 ms of input between them, so a stall of 100 ms in the event routine
    // must lose some.
    if (++calls == 2) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  s.records = 6;
  ASSERT_EQ(s.Open(), 0u);
  testing::internal::CaptureStderr();
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  EXPECT_EQ(s.Close(), 0u);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("audio input lost"), std::string::npos);
  // the data after the stall does not continue the counter
  ASSERT_EQ(recorded.size(), 6u * 160);
  // The low three bytes of the word that opens the fifth buffer. Without a gap it would be 640 / 4
  // = 160; lost input pushes it higher.
  uint32_t after = recorded[4 * 160] | (recorded[4 * 160 + 1] << 8) | (recorded[4 * 160 + 2] << 16);
  EXPECT_GT(after, 4u * 160 / 4);
}

TEST_F(SimDevice, PauseHoldsTheStreamUntilResume) {
  SetDevices("sim:pace=real");
  const StreamFormat format{MCI_WAVE_FORMAT_PCM, 16, 8000, 1};
  TestStream s(0, true, format, 2, 160);
  int buffers = 0;
  s.fill = [&](uint8_t* p, ULONG cb) {
    std::fill_n(p, cb, 0);
    // 30 buffers of 10 ms are 300 ms of sound, so the stream is still running when the pause comes
    // after some 60 ms.
    return ++buffers <= 30 ? cb : 0;
  };
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  MCI_GENERIC_PARMS g = {};
  ASSERT_EQ(s.Command(MCI_PAUSE, MCI_WAIT, &g), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the buffer in flight completes
  size_t before = s.Events().size();
  // Unpaused, 150 ms would complete some 15 buffers.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(s.Events().size(), before) << "buffers completed while paused";
  ASSERT_EQ(s.Command(MCI_RESUME, MCI_WAIT, &g), 0u);
  // The end is reached only if the buffers held during the pause are played and handed back after
  // it.
  ASSERT_TRUE(s.WaitDone(5000));
  EXPECT_EQ(s.Close(), 0u);
  std::vector<std::string> lines = ReadLines(trace_);
  EXPECT_EQ(TraceTimes(lines, "pause").size(), 1u);
  EXPECT_EQ(TraceTimes(lines, "resume").size(), 1u);
}

TEST_F(SimDevice, TheEventRoutineMayStopAndCloseItsDevice) {
  SetDevices("sim:pace=fast,play=" + out_);
  TestStream s(0, true, {}, 4, 1024);
  int buffers = 0;
  s.fill = [&](uint8_t* p, ULONG cb) {
    std::fill_n(p, cb, 0x11);
    return ++buffers <= 5 ? cb : 0;
  };
  s.closeAtEnd = true;
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  // The test calls no Close of its own before these checks: the one made in the event routine must
  // have done all the work, the output file included.
  EXPECT_EQ(s.id, 0);
  EXPECT_EQ(ReadFile(out_).size(), 5u * 1024);
  EXPECT_EQ(TraceTimes(ReadLines(trace_), "close").size(), 1u);
}

// The event routine hands buffers back on the mixer's own thread; there the
// write routine still checks the handle and the descriptors, and the handle
// of a device closed meanwhile names nothing.
TEST_F(SimDevice, WritesFromTheEventRoutineAreCheckedLikeAnyOther) {
  SetDevices("sim:pace=fast");
  TestStream s(0, true, {}, 4, 1024);
  int buffers = 0;
  s.fill = [&](uint8_t* p, ULONG cb) {
    std::fill_n(p, cb, 0x22);
    return ++buffers <= 3 ? cb : 0;
  };
  struct WriteCase {
    const char* name;
    ULONG handle;  // 1: the stream's own
    bool fForeign;  // a buffer the mixer did not allocate
    ULONG expected;
  };
  const WriteCase cases[] = {
      {"a handle never given out", 0xDEAD, false, MCIERR_INVALID_DEVICE_ID},
      {"handle 0", 0, false, MCIERR_INVALID_DEVICE_ID},
      {"its own handle, a foreign buffer", 1, true, MCIERR_INVALID_BUFFER},
  };
  std::vector<ULONG> got;
  ULONG afterClose = 0;
  uint8_t outside[1024] = {};
  s.onEvent = [&](const StreamEvent& e) {
    // Runs in the first event only, while the stream is still playing; got keeps the results in
    // the order of cases.
    if (got.empty()) {
      for (const WriteCase& c : cases) {
        MCI_MIX_BUFFER b = s.buffers[0];
        if (c.fForeign) b.pBuffer = outside;
        // A 1 in the table stands for the real handle, which is known only after Open. Only the
        // low word of the result is compared.
        got.push_back(s.setup.pmixWrite(c.handle == 1 ? s.setup.ulMixHandle : c.handle, &b, 1) & 0xFFFF);
      }
    }
    if (e.length == 0) {  // the end-of-stream buffer
      if (!s.id) return;
      // Handle and descriptor are saved before Close, so that the write can be tried with what was
      // valid a moment ago.
      const ULONG handle = s.setup.ulMixHandle;
      MCI_MIX_BUFFER b = s.buffers[0];
      s.Close();  // from the event routine, as TheEventRoutineMayStopAndCloseItsDevice does
      afterClose = s.setup.pmixWrite(handle, &b, 1) & 0xFFFF;
    }
  };
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].name;
  EXPECT_EQ(s.id, 0);
  // afterClose starts at 0, so this check also fails when the write was never tried.
  EXPECT_EQ(afterClose, static_cast<ULONG>(MCIERR_INVALID_DEVICE_ID));
}

TEST_F(SimDevice, StopFromAnotherThreadEndsTheStreamWithoutFurtherEvents) {
  SetDevices("sim:pace=real");
  const StreamFormat format{MCI_WAVE_FORMAT_PCM, 16, 8000, 1};
  TestStream s(0, true, format, 4, 160);
  s.fill = [&](uint8_t* p, ULONG cb) {
    std::fill_n(p, cb, 0);
    // The fill never returns 0, so only the stop can end this stream, and WaitDone is not used.
    return cb;  // endless
  };
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  MCI_GENERIC_PARMS g = {};
  ASSERT_EQ(s.Command(MCI_STOP, MCI_WAIT, &g), 0u);
  // Gives an event already under way at the stop time to be logged; after that, six buffers' time
  // must pass without a new one.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  size_t after = s.Events().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(s.Events().size(), after);
  EXPECT_EQ(s.Close(), 0u);
  // Close sends MCI_STOP once more, to a device already stopped; the trace must still show a
  // single stop.
  EXPECT_EQ(TraceTimes(ReadLines(trace_), "stop").size(), 1u);
}

}  // namespace

namespace {

// An event routine that is still running when another thread stops the
// stream hands its buffer back as it always does; that buffer must not
// start the stream again.
TEST_F(SimDevice, ABufferHandedBackByAnEventRoutineThatOutlivedTheStopIsNotPlayed) {
  SetDevices("sim:pace=real");
  TestStream s(0, true, {MCI_WAVE_FORMAT_PCM, 16, 8000, 1}, 4, 160);
  s.fill = [](uint8_t* p, ULONG cb) {
    std::fill_n(p, cb, 0);
    return cb;  // endless
  };
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, stopping = false;
  int seen = 0;
  // onEvent runs before HandleEvent refills and re-queues the buffer, so holding the thread here
  // puts off that write until the stop is under way.
  s.onEvent = [&](const StreamEvent&) {
    std::unique_lock<std::mutex> lock(m);
    if (++seen != 3) return;
    inside = true;
    cv.notify_all();
    // Waiting gives up m, without which neither the test's thread nor the stopper could go on.
    cv.wait(lock, [&] { return stopping; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the stop has begun meanwhile
  };
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return inside; }));
  }
  std::thread stopper([&] {
    {
      // The lock ends before the command is sent, since the routine needs m to get out of its wait
      // while the stop is in progress.
      std::lock_guard<std::mutex> lock(m);
      stopping = true;
      cv.notify_all();
    }
    MCI_GENERIC_PARMS g = {};
    EXPECT_EQ(s.Command(MCI_STOP, MCI_WAIT, &g), 0u);
  });
  stopper.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the routine has returned
  // The count after the late buffer was handed back; a rise from here means the stream is playing
  // again.
  size_t after = s.Events().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // 10 buffers' time
  EXPECT_EQ(s.Events().size(), after) << "the stream started again after the stop";
  EXPECT_EQ(s.Close(), 0u);
}

}  // namespace
