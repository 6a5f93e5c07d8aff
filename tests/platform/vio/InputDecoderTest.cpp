// Terminal input decoding as one table: byte sequences (split into reads
// with "|"), an optional pause at the end, and the events that come out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InputDecoder.h"

namespace {

// Runs byte sequences through the terminal input decoder and compares the resulting events as
// short texts. Decode feeds one decoder read by read, so that state held between reads is tested
// too, and turns the events into text with Describe. A text starts with K for a key, M for the
// mouse or C for a cursor report; key fields are hex, positions decimal. The table and code page
// tests go through Decode, while the random test drives the decoder directly.
std::string Describe(const vio::InputEvent& e) {
  char ach[64];
  switch (e.kind) {
    case vio::InputEvent::kKey:
      std::snprintf(ach, sizeof ach, "K %02x %02x %02x %04x", e.key.chChar, e.key.chScan,
                    e.key.fbStatus, e.key.fsState);
      break;
    case vio::InputEvent::kMouse:
      // Row comes before column here, the reverse of a mouse report: 10;5 in the report is column
      // 10, row 5, counted from one, and becomes 4,9.
      std::snprintf(ach, sizeof ach, "M %02x %d,%d", e.mouse.fs, e.mouse.row, e.mouse.col);
      break;
    case vio::InputEvent::kCursorReport:
      std::snprintf(ach, sizeof ach, "C %u,%u", e.usRow, e.usCol);
      break;
  }
  return ach;
}

// Feeds the reads (separated by '|' in pszReads; "\\|" is not needed by any
// case) and, with fPause, the pause after them.
std::vector<std::string> Decode(const std::string& reads, bool fPause, ULONG ulCp = 850) {
  vio::InputDecoder dec(ulCp, true);
  std::vector<vio::InputEvent> events;
  size_t iStart = 0;
  // Feeds once per part, so a text without a bar still gets one call, and a trailing bar adds an
  // empty read: "\x1b|" is Esc, then zero bytes.
  for (;;) {
    size_t iBar = reads.find('|', iStart);
    std::string part = reads.substr(iStart, iBar == std::string::npos ? std::string::npos : iBar - iStart);
    dec.Feed(reinterpret_cast<const BYTE*>(part.data()), part.size(), events);
    if (iBar == std::string::npos) break;
    iStart = iBar + 1;
  }
  // Must come after the last read: the pause settles what is still held, turning a lone Esc into a
  // key or dropping a half-read sequence such as "\x1b[1;".
  if (fPause) dec.Timeout(events);
  std::vector<std::string> out;
  for (const vio::InputEvent& e : events) out.push_back(Describe(e));
  // A row without a pause fails if bytes are left held, unless it expects "pending", so such rows
  // also check that their sequence was finished.
  if (!fPause && dec.Pending()) out.push_back("pending");
  return out;
}

struct DecodeCase {
  const char* pszName;
  std::string reads;
  bool fPause;
  std::vector<std::string> expected;
};

// A key's fields are character, scan code, status and shift state. In these rows, keys without a
// character carry 00 or e0 in its place and status 42, the others 40. Shift gives state 0003, Ctrl
// 0104 and Alt 0208; where a sequence has a modifier number, 2 is Shift and 5 is Ctrl. A capital
// letter keeps state 0000, as the terminal sends just the character.
TEST(InputDecoder, Table) {
  // Literals are split where a hex escape meets a hex digit, as in "\x1b" "1", since the escape
  // would take the digit in. Several rows with dropped input end in an ordinary character to show
  // where the drop stops: after "\x1b[99;99;99X" the q arrives as a key. An Esc or control byte
  // inside a sequence ends it and is then handled itself. X10 mouse bytes have 32 added, so
  // char(42) and char(37) are column 10 and row 5.
  const DecodeCase aCases[] = {
      // characters
      {"letter", "a", false, {"K 61 1e 40 0000"}},
      {"capital", "A", false, {"K 41 1e 40 0000"}},
      {"digit and space", "0 ", false, {"K 30 0b 40 0000", "K 20 39 40 0000"}},
      {"plus and minus", "+-", false, {"K 2b 0d 40 0000", "K 2d 0c 40 0000"}},
      {"enter", "\r", false, {"K 0d 1c 40 0000"}},
      {"backspace", "\x7f", false, {"K 08 0e 40 0000"}},
      {"tab", "\t", false, {"K 09 0f 40 0000"}},
      {"ctrl+]", "\x1d", false, {"K 1d 1b 40 0104"}},
      {"ctrl+_", "\x1f", false, {"K 1f 0c 40 0104"}},
      {"ctrl+a", "\x01", false, {"K 01 1e 40 0104"}},
      {"utf-8 umlaut to 850", "\xc3\xa4", false, {"K 84 00 40 0000"}},
      {"utf-8 split", "\xc3|\xa4", false, {"K 84 00 40 0000"}},
      {"box character to 437", "\xe2\x94\x80", false, {"K c4 00 40 0000"}},
      {"character the code page lacks", "\xe2\x82\xac" "b", false, {"K 62 30 40 0000"}},
      {"broken utf-8", "\xc3x", false, {"K 78 2d 40 0000"}},
      // Esc
      {"lone esc", "\x1b", true, {"K 1b 01 40 0000"}},
      {"esc waits for the pause", "\x1b", false, {"pending"}},
      {"two lone escs", "\x1b\x1b", true, {"K 1b 01 40 0000", "K 1b 01 40 0000"}},
      {"esc then control", "\x1b\x01", false, {"K 1b 01 40 0000", "K 01 1e 40 0104"}},
      {"esc in separate reads then pause", "\x1b|", true, {"K 1b 01 40 0000"}},
      // Alt-prefixed
      {"alt+x", "\x1bx", false, {"K 00 2d 42 0208"}},
      {"alt+1", "\x1b" "1", false, {"K 00 02 42 0208"}},
      {"alt+[ alone", "\x1b[", true, {"K 00 1a 42 0208"}},
      {"alt+O alone", "\x1bO", true, {"K 00 18 42 0208"}},
      {"alt+backspace", "\x1b\x7f", false, {"K 00 0e 42 0208"}},
      // cursor and editing keys
      {"up", "\x1b[A", false, {"K e0 48 42 0000"}},
      {"down", "\x1b[B", false, {"K e0 50 42 0000"}},
      {"right", "\x1b[C", false, {"K e0 4d 42 0000"}},
      {"left", "\x1b[D", false, {"K e0 4b 42 0000"}},
      {"up in application mode", "\x1bOA", false, {"K e0 48 42 0000"}},
      {"shift+up", "\x1b[1;2A", false, {"K e0 48 42 0003"}},
      {"shift+down", "\x1b[1;2B", false, {"K e0 50 42 0003"}},
      {"ctrl+left", "\x1b[1;5D", false, {"K e0 4b 42 0104"}},
      {"home", "\x1b[H", false, {"K e0 47 42 0000"}},
      {"home tilde", "\x1b[1~", false, {"K e0 47 42 0000"}},
      {"home rxvt", "\x1b[7~", false, {"K e0 47 42 0000"}},
      {"end", "\x1b[F", false, {"K e0 4f 42 0000"}},
      {"end tilde", "\x1b[4~", false, {"K e0 4f 42 0000"}},
      {"end application", "\x1bOF", false, {"K e0 4f 42 0000"}},
      {"pgup", "\x1b[5~", false, {"K e0 49 42 0000"}},
      {"pgdn", "\x1b[6~", false, {"K e0 51 42 0000"}},
      {"shift+pgdn", "\x1b[6;2~", false, {"K e0 51 42 0003"}},
      {"insert and delete", "\x1b[2~\x1b[3~", false, {"K e0 52 42 0000", "K e0 53 42 0000"}},
      {"f1 ss3", "\x1bOP", false, {"K 00 3b 42 0000"}},
      {"f5", "\x1b[15~", false, {"K 00 3f 42 0000"}},
      {"f12", "\x1b[24~", false, {"K 00 86 42 0000"}},
      {"f1 linux console", "\x1b[[A", false, {"K 00 3b 42 0000"}},
      {"shift+tab", "\x1b[Z", false, {"K 00 0f 42 0003"}},
      // keypad
      {"keypad plus", "\x1bOk", false, {"K 2b 4e 40 0000"}},
      {"keypad minus", "\x1bOm", false, {"K 2d 4a 40 0000"}},
      {"keypad enter", "\x1bOM", false, {"K 0d e0 40 0000"}},
      {"keypad 7", "\x1bOw", false, {"K 37 47 40 0000"}},
      {"ctrl+keypad plus, old xterm", "\x1bO5k", false, {"K 00 90 42 0104"}},
      {"ctrl+keypad minus, old xterm", "\x1bO5m", false, {"K 00 8e 42 0104"}},
      {"ctrl+keypad plus, csi", "\x1b[1;5k", false, {"K 00 90 42 0104"}},
      {"ctrl+keypad minus, csi", "\x1b[1;5m", false, {"K 00 8e 42 0104"}},
      {"ctrl+plus, modifyOtherKeys", "\x1b[27;5;43~", false, {"K 00 90 42 0104"}},
      {"ctrl+minus, csi u", "\x1b[45;5u", false, {"K 00 8e 42 0104"}},
      {"ctrl+keypad plus, kitty", "\x1b[57413;5u", false, {"K 00 90 42 0104"}},
      {"keypad minus, kitty", "\x1b[57412u", false, {"K 2d 0c 40 0000"}},
      {"ctrl+a, modifyOtherKeys", "\x1b[27;5;97~", false, {"K 01 1e 40 0104"}},
      // split reads
      {"shift+up in four reads", "\x1b|[|1;2|A", false, {"K e0 48 42 0003"}},
      {"pgup split before tilde", "\x1b[5|~", false, {"K e0 49 42 0000"}},
      {"split then pause drops", "\x1b[1;", true, {}},
      {"keys around a split sequence", "a\x1b[|Bb", false,
       {"K 61 1e 40 0000", "K e0 50 42 0000", "K 62 30 40 0000"}},
      // mouse
      {"button 1 pressed", "\x1b[<0;10;5M", false, {"M 04 4,9"}},
      {"button 1 released", "\x1b[<0;10;5m", false, {"M 00 4,9"}},
      {"drag with button 1", "\x1b[<32;11;5M", false, {"M 02 4,10"}},
      {"motion without button", "\x1b[<35;1;1M", false, {"M 01 0,0"}},
      {"button 2 is the right one", "\x1b[<2;3;4M", false, {"M 10 3,2"}},
      {"middle button", "\x1b[<1;3;4M", false, {"M 40 3,2"}},
      {"shift+click keeps the button", "\x1b[<4;3;4M", false, {"M 04 3,2"}},
      {"wheel dropped", "\x1b[<64;3;4M\x1b[<65;3;4M", false, {}},
      {"mouse split", "\x1b[<0;1|0;5|M", false, {"M 04 4,9"}},
      {"x10 report", std::string("\x1b[M") + char(32) + char(32 + 10) + char(32 + 5), false,
       {"M 04 4,9"}},
      {"x10 release", std::string("\x1b[M") + char(32 + 3) + char(33) + char(33), false,
       {"M 00 0,0"}},
      // cursor position report
      {"cursor report", "\x1b[12;40R", false, {"C 11,39"}},
      {"f3 without parameters", "\x1b[R", false, {"K 00 3d 42 0000"}},
      // unknown sequences are dropped whole
      {"device attributes", "\x1b[?1;2cz", false, {"K 7a 2c 40 0000"}},
      {"bracketed paste marker", "\x1b[200~", false, {}},
      {"unknown final", "\x1b[99;99;99Xq", false, {"K 71 10 40 0000"}},
      {"unknown tilde number", "\x1b[99~", false, {}},
      {"unknown ss3", "\x1bOzq", false, {"K 71 10 40 0000"}},
      {"focus in", "\x1b[I", false, {}},
      {"sub-parameters", "\x1b[1:2A", false, {}},
      {"overlong sequence",
       "\x1b[" + std::string(200, '1') + "Aq", false, {"K 71 10 40 0000"}},
      {"sequence broken by esc", "\x1b[1;\x1b[B", false, {"K e0 50 42 0000"}},
      {"sequence broken by control", "\x1b[1\x01", false, {"K 01 1e 40 0104"}},
  };
  // Each row gets a fresh decoder, so none depends on the one before, and a mismatch does not stop
  // the rest. All rows use code page 850, the one that names 437 included; the box character is c4
  // in both.
  for (const DecodeCase& c : aCases) EXPECT_EQ(Decode(c.reads, c.fPause), c.expected) << c.pszName;
}

TEST(InputDecoder, CodePageOfTypedCharacters) {
  EXPECT_EQ(Decode("\xc3\xb8", false, 850), std::vector<std::string>{"K 9b 00 40 0000"});
  // Page 437 lacks this letter, so both bytes are taken in without an event or a substitute
  // character.
  EXPECT_EQ(Decode("\xc3\xb8", false, 437), std::vector<std::string>{});
}

TEST(InputDecoder, NeverLeaksBytesOfRandomInput) {
  // Random bytes must neither crash nor leave the decoder stuck: after a
  // pause a plain key comes through.
  unsigned seed = 12345;
  // seed carries on from round to round, so the rounds get different bytes, yet it starts at a
  // fixed value, so a failing round can be repeated.
  for (int round = 0; round < 2000; ++round) {
    vio::InputDecoder dec;
    std::vector<vio::InputEvent> events;
    BYTE ab[16];
    for (BYTE& b : ab) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<BYTE>(seed >> 16);
    }
    dec.Feed(ab, sizeof ab, events);
    dec.Timeout(events);
    EXPECT_FALSE(dec.Pending());
    // The random bytes may have produced events of their own, which would spoil the count below.
    events.clear();
    const BYTE bKey = 'k';
    dec.Feed(&bKey, 1, events);
    // A held Esc would turn k into an Alt key with character 00, and an open sequence could
    // swallow it, so exactly one event with 'k' shows that no state was left over.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.chChar, 'k');
  }
}

}  // namespace
