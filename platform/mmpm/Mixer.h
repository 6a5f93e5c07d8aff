// The mixer of one open device: its buffers, the queue of buffers handed
// over by the caller, and the mixer thread that moves them through the
// back-end in order and calls the event routine for each completed one.
//
// Locks: m_ guards the queue and the stream state; io_ is held around every
// back-end call (by the mixer thread, and by Allocate before a stream
// exists). m_ and io_ are never held together, and neither is held while the
// event routine runs, so the routine may call back into the mixer (queue
// buffers, stop, close). Stop from another thread also waits, at most
// 0.5 s, until the mixer thread has ended a transfer of the caller's buffers
// that it began (interrupting it again every 5 ms), so that the caller may
// refill the buffers at once. Stop and Shutdown from another thread wait at most
// 200 ms for a running event routine (it may wait for a lock of the caller),
// Free at most 2 s; Shutdown then waits for the thread to end unless the
// routine still runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AudioFormat.h"
#include "Backend.h"
#include "Volume.h"
#include "os2mci.h"

namespace mmpm {

struct MixerSettings {
  USHORT usDeviceID = 0;
  ULONG ulIndex = 0;       // device index, for error texts
  std::string name;        // device name, for messages
  bool play = true;
  AudioFormat format;
  PMIXEREVENT pfnEvent = nullptr;
  ULONG ulVolume = 100;    // volume (playing) or gain (recording), percent
};

class Mixer : public std::enable_shared_from_this<Mixer> {
 public:
  Mixer(const MixerSettings& settings, std::unique_ptr<Backend> backend);
  ~Mixer();

  // StartThread: the mixer thread, made by the layer (DosCreateThread).
  ULONG StartThread();
  // Allocate: count buffers of cb bytes, one device period each; fills list.
  ULONG Allocate(ULONG ulCount, ULONG cb, PMCI_MIX_BUFFER pList);
  // Free: stops the stream and releases the buffers (memory in use by the
  // mixer thread lives until it is done with it); clears their addresses.
  // False when an event routine, called from another thread than the
  // caller's, still runs after the wait: its descriptor must stay valid.
  bool Free(PMCI_MIX_BUFFER pList, ULONG ulCount);
  // Queue: the write (fPlay) or read routine. All descriptors are checked
  // first; a bad one queues nothing.
  ULONG Queue(PMCI_MIX_BUFFER pList, ULONG ulCount, bool fWrite);
  void Stop();
  void Pause();
  void Resume();
  // Shutdown: ends the stream and the thread, and closes the back-end.
  void Shutdown();
  void SetVolume(ULONG ulPercent) { volume_.store(ulPercent, std::memory_order_relaxed); }
  bool Play() const { return settings_.play; }
  int Card() const { return card_; }
  // The mix handle that names this mixer (0: none any more); set under the
  // handle table's lock.
  void SetHandle(ULONG ulHandle) { handle_.store(ulHandle, std::memory_order_release); }
  bool HasHandle(ULONG ulHandle) const {
    return ulHandle != 0 && handle_.load(std::memory_order_acquire) == ulHandle;
  }
  // The mixer whose thread is calling (its event routine), or null.
  static Mixer* OfThisThread();

 private:
  struct Entry {
    PMCI_MIX_BUFFER d;
    uint8_t* data;
    ULONG len;
    ULONG flags;
  };
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<uint8_t[]> scratch;  // volume copy / discarded input, one buffer
    ULONG count = 0;
    ULONG size = 0;
  };
  struct Outcome {
    IoResult result;
    ULONG got;
    ULONG lost;
    bool caughtUp = false;  // capture: the device had no more data ready
  };
  // One transfer: the buffer taken from the queue and the queued ones that
  // follow it in the block (candidates, still in the queue); the transfer
  // moves the first n of them, as many as the device takes or gives at once
  // without waiting (at least the first).
  static constexpr size_t kMaxBatch = 16;
  struct Batch {
    Entry e[kMaxBatch];
    size_t ready = 1;
    size_t n = 1;
  };

  static void ThreadMain(ULONG_PTR arg);
  void Run();
  Outcome PlayOne(Batch& b, Block& block);
  Outcome RecordOne(Batch& b, Block& block);
  // Followers: the candidates after b.e[0] (m_ held).
  void Followers(Batch& b) const;
  // Fit: how many candidates one transfer moves (io_ held); their bytes.
  ULONG Fit(Batch& b);
  // Take: removes the transfer's other buffers from the queue (m_ held,
  // the stream unchanged since Followers).
  void Take(const Batch& b);
  // CompleteBatch: the event routine for every buffer of the transfer, in
  // order; a stop or close in one of them ends the rest unreported.
  void CompleteBatch(std::unique_lock<std::mutex>& lk, const Batch& b, const Outcome& o, unsigned gen);
  void DiscardInput(std::unique_lock<std::mutex>& lk);
  // Reopen: after a failed transfer, closes the device and opens it again
  // until the back-end's ReopenMs after `since` (a stop or close ends the
  // attempts). True when it is back; the time it was away counts as lost
  // frames. lk is held on entry and on return.
  bool Reopen(std::unique_lock<std::mutex>& lk, unsigned gen, std::chrono::steady_clock::time_point since);
  // Lost: the device could not be had again; the stream ends and the event
  // routine hears of it once (status ERROR_DEVICE_LOST, no data).
  void Lost(std::unique_lock<std::mutex>& lk, const Entry* e);
  void CountXrun(uint64_t frames);
  // The capture timeline of a paced device: the frames it gave (to the
  // caller or discarded, or told lost by the device) between two transfers
  // that found it level with real time, against the wall time between them.
  // An interval short by more than two bursts counts as lost frames: a
  // stall, a restarted server, a stopped process. Reset when the stream
  // starts, pauses or stops.
  void TimelineReset();
  void TimelineAdd(uint64_t frames, bool caughtUp);
  // Report: the event routine for a completed buffer (reason: the error
  // code that a lost event carries).
  void Report(std::unique_lock<std::mutex>& lk, PMCI_MIX_BUFFER d, ULONG status, ULONG flags, ULONG reason = 0);
  void Complete(std::unique_lock<std::mutex>& lk, const Entry& e, const Outcome& o);
  // True once no event routine runs (at once on the mixer's own thread);
  // false when one still runs after ms milliseconds.
  bool WaitForEventRoutine(int ms);
  ULONG Error(ULONG ulCode, const std::string& why) const;

  const MixerSettings settings_;
  std::unique_ptr<Backend> backend_;
  int card_ = -1;
  std::atomic<ULONG> volume_;
  std::atomic<ULONG> handle_{0};
  VolumeScaler scaler_;  // mixer thread only

  std::mutex io_;
  std::mutex m_;
  std::condition_variable cv_;       // wakes the mixer thread
  std::condition_variable idleCv_;   // an event routine returned
  std::condition_variable transferCv_;  // a transfer of the caller's buffers ended
  bool transferring_ = false;           // m_: the thread moves the caller's buffers
  std::shared_ptr<Block> block_;
  std::vector<Entry> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  unsigned gen_ = 0;          // bumped by Stop: a transfer begun before is not reported
  bool streaming_ = false;
  bool paused_ = false;
  bool backendPaused_ = false;
  bool dropPending_ = false;
  bool ended_ = false;        // capture source ended
  bool closing_ = false;
  bool inCallback_ = false;
  bool staleCallback_ = false;  // Stop came from another thread during the event routine
  bool threadStarted_ = false;
  bool lostReported_ = false;
  bool lostPending_ = false;  // the device was lost while no buffer was queued
  std::string lostWhy_;       // why it could not be had again
  TID tid_ = 0;
  uint64_t position_ = 0;     // bytes of the current stream
  uint64_t lostFrames_ = 0;   // capture: frames lost to overruns and device gaps
  uint64_t gapFrames_ = 0;    // frames of time the device was away (both directions)
  ULONG overruns_ = 0;
  ULONG xruns_ = 0;           // underruns or overruns, and device gaps, of this device
  ULONG reopens_ = 0;
  // Of the gaps: those that a stop of the program made (Ctrl+Z, SIGSTOP),
  // told by the continues counted since the last buffer went through.
  uint64_t stopGapFrames_ = 0;
  ULONG stopReopens_ = 0;
  ULONG continuesSeen_ = 0;
  std::chrono::steady_clock::duration overrunWait_{};
  bool timelineOn_ = false;   // timelineAt_ is the last transfer level with real time
  std::chrono::steady_clock::time_point timelineAt_;
  uint64_t timelineFrames_ = 0;  // frames given since timelineAt_
  uint64_t timelineGrain_ = 0;   // the most frames one interval without a loss brought
  uint64_t refundable_ = 0;   // the last interval's count, while the frames that follow make up for it
};

}  // namespace mmpm
