// A byte sink in memory for the ring's tests: it keeps what it takes, and
// can refuse every write with an error, hold only so many bytes (then it
// answers as a full disk does), take nothing without an error, or stall a
// write until the test lets it go on. Safe to read from the test's thread
// while the ring writes from another.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "ByteSink.h"
#include "File.h"

class MemorySink : public CByteSink {
 public:
  APIRET Write(const void* pBuffer, ULONG cb, PULONG pcbWritten) override {
    std::unique_lock<std::mutex> lock(mtx_);
    ++cWrites_;
    fInWrite_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !fStalled_; });
    fInWrite_ = false;
    ULONG cbTaken = cb;
    APIRET rc = NO_ERROR;
    if (rcRefuse_ != NO_ERROR) {
      cbTaken = 0;
      rc = rcRefuse_;
    } else if (fTakeNothing_) {
      cbTaken = 0;
    } else if (cb > cbRoom_ - data_.size()) {
      cbTaken = static_cast<ULONG>(cbRoom_ - data_.size());
      rc = YM_DISKFULL_NO_SPACE;
    }
    data_.append(static_cast<const char*>(pBuffer), cbTaken);
    if (pcbWritten) *pcbWritten = cbTaken;
    return rc;
  }

  // Every write fails with rc and takes nothing (NO_ERROR: writes work).
  void Refuse(APIRET rc) {
    std::lock_guard<std::mutex> lock(mtx_);
    rcRefuse_ = rc;
  }
  // At most cb bytes in all; a write beyond takes what fits and answers
  // YM_DISKFULL_NO_SPACE.
  void LimitTo(size_t cb) {
    std::lock_guard<std::mutex> lock(mtx_);
    cbRoom_ = cb;
  }
  // Writes take nothing and report no error.
  void TakeNothing() {
    std::lock_guard<std::mutex> lock(mtx_);
    fTakeNothing_ = true;
  }
  // Room for cb bytes without growing (for tests under a memory limit).
  void Reserve(size_t cb) {
    std::lock_guard<std::mutex> lock(mtx_);
    data_.reserve(cb);
  }
  // From now on a write waits in the middle until Resume.
  void Stall() {
    std::lock_guard<std::mutex> lock(mtx_);
    fStalled_ = true;
  }
  void Resume() {
    std::lock_guard<std::mutex> lock(mtx_);
    fStalled_ = false;
    cv_.notify_all();
  }
  // Waits until a write has come in and is stalled (or running).
  void WaitForAWrite() {
    std::unique_lock<std::mutex> lock(mtx_);
    cv_.wait(lock, [this] { return fInWrite_; });
  }

  std::string Data() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return data_;
  }
  size_t Size() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return data_.size();
  }
  unsigned Writes() const {
    std::lock_guard<std::mutex> lock(mtx_);
    return cWrites_;
  }

 private:
  mutable std::mutex mtx_;
  std::condition_variable cv_;
  std::string data_;
  size_t cbRoom_ = static_cast<size_t>(-1);
  APIRET rcRefuse_ = NO_ERROR;
  bool fTakeNothing_ = false;
  bool fStalled_ = false;
  bool fInWrite_ = false;
  unsigned cWrites_ = 0;
};

// cb bytes that count up modulo 251 from uStart: a piece that is lost,
// repeated or out of place shows.
inline std::string Pattern(size_t cb, unsigned uStart = 0) {
  std::string s(cb, '\0');
  for (size_t i = 0; i < cb; ++i) s[i] = static_cast<char>((i + uStart) % 251);
  return s;
}
