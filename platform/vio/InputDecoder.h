// Decoder of the bytes that the terminal sends: key records, mouse events
// (xterm SGR 1006 and X10 reports) and cursor-position reports. A pure state
// machine: bytes in, events out, with the state carried between reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "os2vio.h"

namespace vio {

struct InputEvent {
  enum Kind { kKey, kMouse, kCursorReport } kind;
  KBDKEYINFO key;      // kKey (time 0)
  MOUEVENTINFO mouse;  // kMouse (time 0)
  USHORT usRow;        // kCursorReport, 0-based
  USHORT usCol;
};

class InputDecoder {
 public:
  // ulCodePage: where typed characters are mapped; fUtf8: the terminal sends
  // UTF-8 (otherwise bytes from 0x80 are Latin-1).
  explicit InputDecoder(ULONG ulCodePage = 850, bool fUtf8 = true)
      : ulCodePage_(ulCodePage), fUtf8_(fUtf8) {}

  void SetCodePage(ULONG ulCodePage) { ulCodePage_ = ulCodePage; }

  void Feed(const BYTE* pb, size_t cb, std::vector<InputEvent>& events);
  // No byte came for the pause that separates keys: a pending Esc is the Esc
  // key, Esc "[" or Esc "O" alone are Alt+"[" and Alt+"O", other unfinished
  // sequences are dropped.
  void Timeout(std::vector<InputEvent>& events);
  // Whether an unfinished sequence waits for more bytes (or the pause).
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEsc, kCsi, kSs3, kLinuxFKey, kX10Mouse, kUtf8 };

  void Byte(BYTE b, std::vector<InputEvent>& events);
  void Ground(BYTE b, std::vector<InputEvent>& events);
  void EndCsi(BYTE bFinal, std::vector<InputEvent>& events);
  void EndSs3(BYTE bFinal, std::vector<InputEvent>& events);
  void Reset() {
    state_ = State::kGround;
    seq_.clear();
    fOverlong_ = false;
  }

  ULONG ulCodePage_;
  bool fUtf8_;
  State state_ = State::kGround;
  std::string seq_;         // parameter and intermediate bytes of a sequence
  bool fOverlong_ = false;  // sequence too long: swallowed to its end
  uint32_t ulUtf8_ = 0;     // code point collected so far
  int cUtf8Left_ = 0;       // continuation bytes still expected
};

}  // namespace vio
