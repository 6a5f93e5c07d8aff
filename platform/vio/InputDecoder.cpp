// Terminal input decoding. The keys come from tables: one for the final
// letters of CSI and SS3 sequences (cursor keys, F1-F4, keypad), one for the
// numbers of CSI "~" sequences, one for the scan codes of the characters.
#include "InputDecoder.h"

#include <cstdlib>
#include <cstring>

#include "CodePage.h"

namespace vio {

namespace {

enum : UCHAR {
  kExtended = 0xE0,
  kStatusChar = KBDTRF_FINAL_CHAR_IN,
  kStatusExtended = KBDTRF_FINAL_CHAR_IN | KBDTRF_EXTENDED_CODE,
  kEsc = 0x1B,
  kScanKeypadPlus = 0x4E,
  kScanKeypadMinus = 0x4A,
  kScanCtrlKeypadPlus = 0x90,
  kScanCtrlKeypadMinus = 0x8E,
};
enum : USHORT {
  kShiftState = KBDSTF_RIGHTSHIFT | KBDSTF_LEFTSHIFT,
  kCtrlState = KBDSTF_CONTROL | KBDSTF_LEFTCONTROL,
  kAltState = KBDSTF_ALT | KBDSTF_LEFTALT,
};
constexpr size_t kMaxSequence = 32;

// A key that a sequence stands for: an extended key (ch 0 or 0xE0) or a
// character of the keypad (ch its character).
struct KeyDef {
  char chFinal;  // final byte of the sequence, or the number of a "~" key
  UCHAR ch;
  UCHAR scan;
};

// Final letters of CSI and SS3 sequences.
constexpr KeyDef kLetterKeys[] = {
    {'A', kExtended, 0x48}, {'B', kExtended, 0x50}, {'C', kExtended, 0x4D},
    {'D', kExtended, 0x4B}, {'H', kExtended, 0x47}, {'F', kExtended, 0x4F},
    {'E', 0, 0x4C},         {'P', 0, 0x3B},         {'Q', 0, 0x3C},
    {'R', 0, 0x3D},         {'S', 0, 0x3E},         {'Z', 0, 0x0F},  // Shift+Tab
    // keypad in application mode
    {'j', '*', 0x37}, {'k', '+', kScanKeypadPlus}, {'l', ',', 0x53}, {'m', '-', kScanKeypadMinus},
    {'n', '.', 0x53}, {'o', '/', 0x35}, {'M', '\r', kExtended}, {'X', '=', 0x0D},
    {'p', '0', 0x52}, {'q', '1', 0x4F}, {'r', '2', 0x50}, {'s', '3', 0x51},
    {'t', '4', 0x4B}, {'u', '5', 0x4C}, {'v', '6', 0x4D}, {'w', '7', 0x47},
    {'x', '8', 0x48}, {'y', '9', 0x49},
};

// Numbers of CSI "~" sequences.
struct TildeDef {
  int n;
  UCHAR ch;
  UCHAR scan;
};
constexpr TildeDef kTildeKeys[] = {
    {1, kExtended, 0x47}, {2, kExtended, 0x52}, {3, kExtended, 0x53}, {4, kExtended, 0x4F},
    {5, kExtended, 0x49}, {6, kExtended, 0x51}, {7, kExtended, 0x47}, {8, kExtended, 0x4F},
    {11, 0, 0x3B}, {12, 0, 0x3C}, {13, 0, 0x3D}, {14, 0, 0x3E}, {15, 0, 0x3F},
    {17, 0, 0x40}, {18, 0, 0x41}, {19, 0, 0x42}, {20, 0, 0x43}, {21, 0, 0x44},
    {23, 0, 0x85}, {24, 0, 0x86},
};

// Characters of the kitty keyboard protocol's keypad.
constexpr int kKittyKeypadMinus = 57412;
constexpr int kKittyKeypadPlus = 57413;

// Scan codes of the US layout: each string's characters have consecutive
// scan codes from the given one.
struct ScanRun {
  const char* psz;
  UCHAR scanFirst;
};
constexpr ScanRun kScanRuns[] = {
    {"1234567890-=", 0x02}, {"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E},
    {"\\zxcvbnm,./", 0x2B}, {"!@#$%^&*()_+", 0x02}, {"QWERTYUIOP{}", 0x10},
    {"ASDFGHJKL:\"~", 0x1E}, {"|ZXCVBNM<>?", 0x2B}, {" ", 0x39},
};

UCHAR ScanOfChar(UCHAR ch) {
  for (const ScanRun& run : kScanRuns)
    if (const char* p = ch ? std::strchr(run.psz, ch) : nullptr)
      return static_cast<UCHAR>(run.scanFirst + (p - run.psz));
  return 0;
}

// Scan codes of control characters that are keys of their own.
UCHAR ScanOfControl(UCHAR ch) {
  switch (ch) {
    case 0x08: return 0x0E;  // Backspace
    case 0x09: return 0x0F;  // Tab
    case 0x0A: return 0x1C;  // Ctrl+Enter
    case 0x0D: return 0x1C;  // Enter
    case 0x1B: return 0x01;  // Esc
    case 0x1C: return 0x2B;  // Ctrl+backslash
    case 0x1D: return 0x1B;  // Ctrl+]
    case 0x1E: return 0x07;  // Ctrl+^
    case 0x1F: return 0x0C;  // Ctrl+_
    default: return ScanOfChar(static_cast<UCHAR>(ch + 0x60));  // Ctrl+letter
  }
}

InputEvent KeyEvent(UCHAR ch, UCHAR scan, UCHAR status, USHORT state) {
  InputEvent e{};
  e.kind = InputEvent::kKey;
  e.key.chChar = ch;
  e.key.chScan = scan;
  e.key.fbStatus = status;
  e.key.fsState = state;
  return e;
}

InputEvent CharKey(UCHAR ch, USHORT state) {
  if (ch == 0x7F || ch == 0x08) return KeyEvent(0x08, 0x0E, kStatusChar, state);
  if (ch == 0) return KeyEvent(0, 0x03, kStatusExtended, state | kCtrlState);
  if (ch < 0x20) {
    bool fOwnKey = ch == 0x09 || ch == 0x0D || ch == 0x1B;
    return KeyEvent(ch, ScanOfControl(ch), kStatusChar, fOwnKey ? state : state | kCtrlState);
  }
  return KeyEvent(ch, ScanOfChar(ch), kStatusChar, state);
}

InputEvent AltKey(UCHAR ch) {
  UCHAR scan = ch == 0x7F ? 0x0E : ScanOfChar(ch);
  return KeyEvent(0, scan, kStatusExtended, kAltState);
}

// Shift state of an xterm modifier parameter (1 + bits: shift 1, alt 2, ctrl 4).
USHORT StateOfModifier(int m) {
  if (m < 2) return 0;
  int bits = m - 1;
  USHORT state = 0;
  if (bits & 1) state |= kShiftState;
  if (bits & 2) state |= kAltState;
  if (bits & 4) state |= kCtrlState;
  return state;
}

// The key of a sequence's definition with the given shift state. Ctrl with
// keypad plus and minus are extended keys of their own.
InputEvent DefinedKey(UCHAR ch, UCHAR scan, USHORT state) {
  if (state & kCtrlState) {
    if (scan == kScanKeypadPlus && ch == '+') return KeyEvent(0, kScanCtrlKeypadPlus, kStatusExtended, state);
    if (scan == kScanKeypadMinus && ch == '-') return KeyEvent(0, kScanCtrlKeypadMinus, kStatusExtended, state);
  }
  if (ch == 0 || ch == kExtended) return KeyEvent(ch, scan, kStatusExtended, state);
  return KeyEvent(ch, scan, kStatusChar, state);
}

// Parameters of a sequence: numbers separated by ";" (an empty one is 0).
// Returns false for other characters (sub-parameters, private markers).
bool ParseParams(const std::string& s, std::vector<int>& params) {
  params.clear();
  if (s.empty()) return true;
  int n = 0;
  bool fDigits = false;
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      if (n < 100000) n = n * 10 + (ch - '0');
      fDigits = true;
    } else if (ch == ';') {
      params.push_back(n);
      n = 0;
      fDigits = false;
    } else {
      return false;
    }
  }
  params.push_back(fDigits ? n : 0);
  return true;
}

// A 1-based terminal coordinate as a 0-based cell, limited to what the
// 16-bit signed event fields hold: a report of a huge column must not turn
// into a negative cell.
SHORT Cell(int n) { return static_cast<SHORT>(n <= 1 ? 0 : n - 1 > 0x7FFF ? 0x7FFF : n - 1); }

// An SGR mouse report "<b;x;y" with final M (press, motion) or m (release).
bool SgrMouse(const std::string& s, BYTE bFinal, InputEvent& e) {
  std::vector<int> p;
  if (s.size() < 2 || s[0] != '<' || !ParseParams(s.substr(1), p) || p.size() != 3) return false;
  int b = p[0];
  if (b & 64) return false;  // wheel: dropped
  USHORT fs = 0;
  if (bFinal == 'M') {
    static const USHORT kDown[3] = {0x04, 0x40, 0x10};    // left, middle, right pressed
    static const USHORT kMotion[3] = {0x02, 0x20, 0x08};  // motion with that one down
    int button = b & 3;
    bool fMotion = b & 32;
    if (button == 3)
      fs = fMotion ? 0x01 : 0;
    else
      fs = fMotion ? kMotion[button] : kDown[button];
  }
  e = InputEvent{};
  e.kind = InputEvent::kMouse;
  e.mouse.fs = fs;
  e.mouse.row = Cell(p[2]);
  e.mouse.col = Cell(p[1]);
  return true;
}

// A key given as a character number with modifiers (xterm modifyOtherKeys
// "27;m;c~" and the "c;m u" form).
bool NumberedKey(int c, int m, std::vector<InputEvent>& events) {
  USHORT state = StateOfModifier(m);
  if (c == kKittyKeypadPlus) c = '+';
  if (c == kKittyKeypadMinus) c = '-';
  if ((state & kCtrlState) && (c == '+' || c == '-')) {
    events.push_back(KeyEvent(0, c == '+' ? kScanCtrlKeypadPlus : kScanCtrlKeypadMinus,
                              kStatusExtended, state));
    return true;
  }
  if (c < 0 || c > 0x7F) return false;
  UCHAR ch = static_cast<UCHAR>(c);
  if ((state & kCtrlState) && ch >= 0x40 && ch < 0x80) ch &= 0x1F;  // Ctrl+letter
  if ((state & kAltState) && ch >= 0x20) {
    InputEvent e = AltKey(ch);
    e.key.fsState |= state;
    events.push_back(e);
    return true;
  }
  events.push_back(CharKey(ch, state));
  return true;
}

}  // namespace

void InputDecoder::Feed(const BYTE* pb, size_t cb, std::vector<InputEvent>& events) {
  for (size_t i = 0; i < cb; ++i) Byte(pb[i], events);
}

void InputDecoder::Timeout(std::vector<InputEvent>& events) {
  switch (state_) {
    case State::kEsc:
      events.push_back(CharKey(kEsc, 0));
      break;
    case State::kCsi:
      if (seq_.empty() && !fOverlong_) events.push_back(AltKey('['));
      break;
    case State::kSs3:
      if (seq_.empty()) events.push_back(AltKey('O'));
      break;
    default:
      break;
  }
  Reset();
}

void InputDecoder::Byte(BYTE b, std::vector<InputEvent>& events) {
  switch (state_) {
    case State::kGround:
      Ground(b, events);
      return;
    case State::kEsc:
      if (b == '[') {
        state_ = State::kCsi;
      } else if (b == 'O') {
        state_ = State::kSs3;
      } else if (b == kEsc) {
        events.push_back(CharKey(kEsc, 0));  // Esc, then a new sequence
      } else if (b >= 0x20 && b <= 0x7F) {
        events.push_back(AltKey(b));
        Reset();
      } else {
        events.push_back(CharKey(kEsc, 0));
        Reset();
        Ground(b, events);
      }
      return;
    case State::kCsi:
      if (b >= 0x40 && b <= 0x7E) {
        if (b == 'M' && seq_.empty() && !fOverlong_) {
          state_ = State::kX10Mouse;  // three raw bytes follow
        } else if (b == '[' && seq_.empty()) {
          state_ = State::kLinuxFKey;
        } else {
          EndCsi(b, events);
        }
      } else if (b >= 0x20 && b <= 0x3F) {
        if (seq_.size() < kMaxSequence)
          seq_.push_back(static_cast<char>(b));
        else
          fOverlong_ = true;
      } else {
        Reset();  // broken sequence: dropped, the byte starts afresh
        Byte(b, events);
      }
      return;
    case State::kSs3:
      if (b >= '0' && b <= '9' && seq_.size() < 2) {
        seq_.push_back(static_cast<char>(b));  // old xterm modifier, "Esc O 5 k"
      } else if (b >= 0x40 && b <= 0x7E) {
        EndSs3(b, events);
      } else {
        Reset();
        Byte(b, events);
      }
      return;
    case State::kLinuxFKey:
      if (b >= 'A' && b <= 'E') events.push_back(KeyEvent(0, static_cast<UCHAR>(0x3B + b - 'A'), kStatusExtended, 0));
      Reset();
      return;
    case State::kX10Mouse:
      seq_.push_back(static_cast<char>(b));
      if (seq_.size() == 3) {
        InputEvent e;
        std::string sgr = "<" + std::to_string(static_cast<BYTE>(seq_[0]) - 32) + ";" +
                          std::to_string(static_cast<BYTE>(seq_[1]) - 32) + ";" +
                          std::to_string(static_cast<BYTE>(seq_[2]) - 32);
        bool fRelease = ((static_cast<BYTE>(seq_[0]) - 32) & 3) == 3 &&
                        !((static_cast<BYTE>(seq_[0]) - 32) & 32);
        if (SgrMouse(sgr, fRelease ? 'm' : 'M', e)) events.push_back(e);
        Reset();
      }
      return;
    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        Reset();  // broken character: dropped
        Byte(b, events);
        return;
      }
      ulUtf8_ = ulUtf8_ << 6 | (b & 0x3Fu);
      if (--cUtf8Left_ == 0) {
        int ch = ByteOfCodePoint(ulCodePage_, ulUtf8_);
        if (ch >= 0) events.push_back(CharKey(static_cast<UCHAR>(ch), 0));
        Reset();
      }
      return;
  }
}

void InputDecoder::Ground(BYTE b, std::vector<InputEvent>& events) {
  if (b == kEsc) {
    state_ = State::kEsc;
    return;
  }
  if (b < 0x80) {
    events.push_back(CharKey(b, 0));
    return;
  }
  if (!fUtf8_) {
    int ch = ByteOfCodePoint(ulCodePage_, b);  // Latin-1
    if (ch >= 0) events.push_back(CharKey(static_cast<UCHAR>(ch), 0));
    return;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    ulUtf8_ = b & 0x1Fu, cUtf8Left_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    ulUtf8_ = b & 0x0Fu, cUtf8Left_ = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    ulUtf8_ = b & 0x07u, cUtf8Left_ = 3;
  } else {
    return;  // not a lead byte: dropped
  }
  state_ = State::kUtf8;
}

void InputDecoder::EndCsi(BYTE bFinal, std::vector<InputEvent>& events) {
  std::string s = seq_;
  bool fOverlong = fOverlong_;
  Reset();
  if (fOverlong) return;
  InputEvent e;
  if (bFinal == 'M' || bFinal == 'm') {
    if (SgrMouse(s, bFinal, e)) {
      events.push_back(e);
      return;
    }
  }
  std::vector<int> p;
  if (!ParseParams(s, p)) return;  // private or intermediate bytes: unknown
  if (bFinal == 'R' && p.size() == 2) {
    e = InputEvent{};
    e.kind = InputEvent::kCursorReport;
    e.usRow = static_cast<USHORT>(Cell(p[0]));
    e.usCol = static_cast<USHORT>(Cell(p[1]));
    events.push_back(e);
    return;
  }
  int m = p.size() >= 2 ? p[1] : 0;
  if (bFinal == '~') {
    if (p.size() == 3 && p[0] == 27) {
      NumberedKey(p[2], p[1], events);
      return;
    }
    int n = p.empty() ? 0 : p[0];
    for (const TildeDef& d : kTildeKeys)
      if (d.n == n) {
        events.push_back(DefinedKey(d.ch, d.scan, StateOfModifier(m)));
        return;
      }
    return;
  }
  if (bFinal == 'u') {
    if (!p.empty()) NumberedKey(p[0], m, events);
    return;
  }
  if (p.size() > 2 || (p.size() >= 1 && p[0] > 1)) return;
  for (const KeyDef& d : kLetterKeys)
    if (d.chFinal == static_cast<char>(bFinal)) {
      USHORT state = StateOfModifier(m);
      if (bFinal == 'Z') state |= kShiftState;
      events.push_back(DefinedKey(d.ch, d.scan, state));
      return;
    }
}

void InputDecoder::EndSs3(BYTE bFinal, std::vector<InputEvent>& events) {
  int m = seq_.empty() ? 0 : std::atoi(seq_.c_str());
  Reset();
  for (const KeyDef& d : kLetterKeys)
    if (d.chFinal == static_cast<char>(bFinal)) {
      events.push_back(DefinedKey(d.ch, d.scan, StateOfModifier(m)));
      return;
    }
}

}  // namespace vio
