// Fuzz target: the terminal input decoder. The first byte chooses the
// decoder (bit 0: code page 437 instead of 850, bit 1: Latin-1 instead of
// UTF-8 input), whether the pause that separates keys comes after every
// read (bit 2) and the size of the reads (bits 3 to 7: 1 to 32 bytes); the
// other bytes are what the terminal sends.
//
// After the pause nothing may be pending, and a plain key typed then comes
// through alone, unchanged: no byte of earlier input leaks into it and the
// decoder is never stuck. Mouse events carry only the button bits the layer
// defines, cursor reports and mouse positions are 0-based terminal cells.
#include <vector>

#include "FuzzEntries.h"
#include "InputDecoder.h"

namespace {

void CheckEvents(const std::vector<vio::InputEvent>& events) {
  for (const vio::InputEvent& e : events) {
    switch (e.kind) {
      case vio::InputEvent::kKey:
        FuzzCheck(e.key.fbStatus != 0, "a key record has a status");
        break;
      case vio::InputEvent::kMouse:
        FuzzCheck((e.mouse.fs & ~0x7Fu) == 0, "mouse button bits");
        FuzzCheck(e.mouse.row >= 0 && e.mouse.col >= 0, "mouse cell");
        break;
      case vio::InputEvent::kCursorReport:
        FuzzCheck(e.usRow < 0xFFFF && e.usCol < 0xFFFF, "cursor cell");
        break;
      default:
        FuzzCheck(false, "event kind");
    }
  }
}

}  // namespace

int FuzzInput(const uint8_t* pb, size_t cb) {
  if (cb == 0 || cb > 1u << 16) return 0;
  const BYTE bMode = pb[0];
  vio::InputDecoder dec((bMode & 1) ? 437 : 850, (bMode & 2) == 0);
  const bool fPauseEach = (bMode & 4) != 0;
  const size_t cbRead = static_cast<size_t>(bMode >> 3) + 1;
  std::vector<vio::InputEvent> events;
  for (size_t i = 1; i < cb; i += cbRead) {
    const size_t cbPart = cb - i < cbRead ? cb - i : cbRead;
    dec.Feed(pb + i, cbPart, events);
    if (fPauseEach) {
      dec.Timeout(events);
      FuzzCheck(!dec.Pending(), "nothing pending after the pause");
    }
    CheckEvents(events);
    events.clear();
  }
  dec.Timeout(events);
  CheckEvents(events);
  FuzzCheck(!dec.Pending(), "nothing pending after the pause");
  events.clear();
  const BYTE bKey = 'k';
  dec.Feed(&bKey, 1, events);
  FuzzCheck(events.size() == 1, "one key after the pause");
  FuzzCheck(events[0].kind == vio::InputEvent::kKey && events[0].key.chChar == 'k',
            "the key after the pause comes through unchanged");
  return 0;
}

SONILO_FUZZ_TARGET(FuzzInput)
