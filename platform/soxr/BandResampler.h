// A band-limited streaming resampler of interleaved float frames (libsoxr's
// variable-rate engine): the ratio of source frames to output frames can
// change while it runs, gliding over a given number of output frames, and
// the filter's history is carried from one call to the next, so that a
// stream cut into buffers, or spliced, plays without a seam.
//
// The library is loaded on the first Open of the process; a machine without
// it gets false from Open and the message of LoadError.
#pragma once

#include <cstddef>



class CBandResampler {
 public:
  // Source frames per output frame: the range Open prepares for.
  static constexpr double MAX_RATIO = 100.0;
  static constexpr double MIN_RATIO = 0.001;

  CBandResampler() = default;
  ~CBandResampler();
  CBandResampler(const CBandResampler&) = delete;
  CBandResampler& operator=(const CBandResampler&) = delete;

  // Prepares a resampler of cChannels channels at dRatio (clamped to the
  // range). Allocates; false when the library or the resampler cannot be
  // had (LoadError says why).
  bool Open(unsigned cChannels, double dRatio);
  void Close();
  bool IsOpen() const { return pState != nullptr; }
  unsigned Channels() const { return cCh; }

  // Moves to dRatio (clamped) over cSlewFrames output frames (0: at once).
  void SetRatio(double dRatio, size_t cSlewFrames);

  // Takes up to cIn frames at pIn and writes up to cOut frames at pOut;
  // *pcUsed and *pcMade get the frames taken and written. The filter needs
  // some source before its first output, so a call may take frames and
  // write none.
  void Process(const float* pIn, size_t cIn, size_t* pcUsed, float* pOut, size_t cOut,
               size_t* pcMade);

  // Output frames that the source taken so far still owes (the filter's
  // delay).
  double Delay() const;

  // Why the library could not be loaded; "" when it was.
  static const char* LoadError();

 private:
  void* pState = nullptr;  // the library's soxr_t
  unsigned cCh = 0;
};


