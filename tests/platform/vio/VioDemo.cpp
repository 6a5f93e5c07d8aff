// Test program for the terminal tests: draws a framed area where the cursor
// stands, echoes the keys and mouse events it gets, and ends on "q" (normal
// end), "x" (error exit through DosExit) or "s" (a crash). Writes its
// process ID into the file named by its argument, then "READY".
#include <cstdio>
#include <thread>

#include "VioWrt.h"
#include "os2cp.h"
#include "os2vio.h"

namespace {

constexpr ULONG kWidth = 40;
constexpr ULONG kHeight = 7;

ULONG g_ulTop = 0;
HMOU g_hmou = 0;

void Line(ULONG ulRow, char chLeft, char chFill, char chRight) {
  char ach[kWidth];
  ach[0] = chLeft;
  for (ULONG i = 1; i + 1 < kWidth; ++i) ach[i] = chFill;
  ach[kWidth - 1] = chRight;
  VioWrtCharStr(ach, kWidth, static_cast<USHORT>(ulRow), 0, 0);
}

void MouseLoop() {
  for (;;) {
    MOUEVENTINFO ev;
    USHORT fWait = MOU_WAIT;
    if (MouReadEventQue(&ev, &fWait, g_hmou) != NO_ERROR) return;
    TextArea ta = {g_ulTop + 3, 1, 1, kWidth - 2};
    YmVioWrtCharStrAt(ta, "mouse fs=%02x row=%d col=%d", ULONG(ev.fs), LONG(ev.row), LONG(ev.col));
  }
}

}  // namespace

int main(int argc, char** argv) {
  VioSetCp(0, 437, 0);
  VIOMODEINFO vmi;
  vmi.cb = sizeof vmi;
  VioGetMode(&vmi, 0);
  USHORT usRow, usCol;
  VioGetCurPos(&usRow, &usCol, 0);
  if (usRow + kHeight > vmi.row) {
    BYTE abCell[2] = {' ', 0x07};
    VioScrollUp(0, 0, 0xFFFF, 0xFFFF, static_cast<USHORT>(usRow + kHeight - vmi.row), abCell, 0);
    usRow = static_cast<USHORT>(vmi.row - kHeight);
    VioSetCurPos(static_cast<USHORT>(vmi.row - 1), 0, 0);
  } else {
    VioSetCurPos(static_cast<USHORT>(usRow + kHeight), 0, 0);
  }
  g_ulTop = usRow;
  Line(g_ulTop, '\xDA', '\xC4', '\xBF');
  for (ULONG r = 1; r < kHeight - 1; ++r) Line(g_ulTop + r, '\xB3', ' ', '\xB3');
  Line(g_ulTop + kHeight - 1, '\xC0', '\xC4', '\xD9');
  BYTE attrYellow = 0x0E, attrRed = 0x0C;
  VioWrtCharStrAtt(const_cast<PCH>("DEMO"), 4, static_cast<USHORT>(g_ulTop + 1), 2, &attrYellow, 0);
  VioWrtCharStrAtt(const_cast<PCH>("RED"), 3, static_cast<USHORT>(g_ulTop + 1), 8, &attrRed, 0);
  VioWrtCharStr(const_cast<PCH>("\xDB\xDD"), 2, static_cast<USHORT>(g_ulTop + 1), 13, 0);
  YmVioWrtCharStr(g_ulTop + 1, 17, "cols=%lu", ULONG(vmi.col));

  if (argc > 1) {
    PPIB ppib;
    DosGetInfoBlocks(nullptr, &ppib);
    if (std::FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%lu\n", static_cast<unsigned long>(ppib->pib_ulpid));
      std::fclose(f);
    }
  }
  bool fMouse = MouOpen(nullptr, &g_hmou) == NO_ERROR;
  if (fMouse) {
    MouDrawPtr(g_hmou);
    std::thread(MouseLoop).detach();
  }
  YmVioWrtCharStr(g_ulTop + 5, 2, fMouse ? "READY" : "READY (no mouse)");

  for (;;) {
    KBDKEYINFO key;
    KbdCharIn(&key, IO_WAIT, 0);
    TextArea ta = {g_ulTop + 2, 1, 1, kWidth - 2};
    YmVioWrtCharStrAt(ta, "key ch=%02x scan=%02x st=%02x sh=%04x", ULONG(key.chChar),
                      ULONG(key.chScan), ULONG(key.fbStatus), ULONG(key.fsState));
    if (key.chChar == 'q') break;
    if (key.chChar == 'x') DosExit(EXIT_PROCESS, 5);
    if (key.chChar == 's') {
      // A store to an unmapped page: a real fault (not a null pointer, which
      // the undefined-behaviour checker would stop before it happens).
      static volatile ULONG_PTR s_ulUnmapped = 64;
      volatile int* p = reinterpret_cast<volatile int*>(s_ulUnmapped);
      *p = 1;
    }
  }
  if (fMouse) MouClose(g_hmou);
  VioSetCp(0, 0, 0);
  return 0;
}
