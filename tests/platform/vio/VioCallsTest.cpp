// Screen, keyboard and mouse calls without a terminal: the model is kept,
// keyboard waits last until the thread is killed, the mouse is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os2cp.h"
#include "os2vio.h"

namespace {

// Runs the Vio, Kbd and Mou calls against the 25 by 80 screen model and checks both results and
// error codes. The initializer below sets the environment variable before gtest starts a test, so
// no call is made without it; the comma operator then yields true. The tests share one screen and
// cursor within the process, so each writes the cells or position it reads back instead of relying
// on an earlier test. Out-parameters are often preset to odd values so that a call that writes
// nothing is noticed.
const bool kNoTerminal = (setenv("SONILO_VIO_NOTTY", "1", 1), true);

// cb goes in as the room available and comes back as the count read, so a short read gives a
// shorter string, not one padded with zero bytes.
std::string Chars(USHORT usRow, USHORT usCol, USHORT cch) {
  std::string s(cch, '\0');
  USHORT cb = cch;
  EXPECT_EQ(VioReadCharStr(&s[0], &cb, usRow, usCol, 0), NO_ERROR);
  s.resize(cb);
  return s;
}

TEST(VioCalls, ModeOfTheModel) {
  ASSERT_TRUE(kNoTerminal);
  VIOMODEINFO vmi;
  vmi.cb = sizeof vmi;
  ASSERT_EQ(VioGetMode(&vmi, 0), NO_ERROR);
  EXPECT_EQ(vmi.row, 25);
  EXPECT_EQ(vmi.col, 80);
  const ULONG cbBuffer = vmi.buf_length;  // a packed field: copied, not bound
  EXPECT_EQ(cbBuffer, 25u * 80u * 2u);
  VIOMODEINFO vmiShort = {};
  vmiShort.cb = 6;  // up to the column count
  // cb limits how much the call may fill. Six bytes end just before row, so this marker has to
  // survive.
  vmiShort.row = 0xABCD;
  ASSERT_EQ(VioGetMode(&vmiShort, 0), NO_ERROR);
  EXPECT_EQ(vmiShort.col, 80);
  EXPECT_EQ(vmiShort.row, 0xABCD);  // beyond cb: untouched
  vmiShort.cb = 1;
  EXPECT_EQ(VioGetMode(&vmiShort, 0), ERROR_VIO_INVALID_LENGTH);
  EXPECT_EQ(VioGetMode(&vmi, 1), ERROR_VIO_INVALID_HANDLE);
  EXPECT_EQ(VioGetMode(nullptr, 0), ERROR_VIO_INVALID_PARMS);
}

// Positions count from 0: the last valid row is 24 and the last valid column 79.
TEST(VioCalls, CursorAndItsLimits) {
  USHORT usRow = 0, usCol = 0;
  ASSERT_EQ(VioSetCurPos(10, 7, 0), NO_ERROR);
  ASSERT_EQ(VioGetCurPos(&usRow, &usCol, 0), NO_ERROR);
  EXPECT_EQ(usRow, 10);
  EXPECT_EQ(usCol, 7);
  EXPECT_EQ(VioSetCurPos(25, 0, 0), ERROR_VIO_ROW);
  EXPECT_EQ(VioSetCurPos(0, 80, 0), ERROR_VIO_COL);
  EXPECT_EQ(VioGetCurPos(nullptr, &usCol, 0), ERROR_VIO_INVALID_PARMS);
}

TEST(VioCalls, WritesWrapAndStopAtTheEnd) {
  // Two characters fit in columns 78 and 79 of row 3; "cd" continues at row 4, column 0. The read
  // wraps the same way.
  EXPECT_EQ(VioWrtCharStr(const_cast<PCH>("abcd"), 4, 3, 78, 0), NO_ERROR);
  EXPECT_EQ(Chars(3, 78, 4), "abcd");
  // This starts in the last cell of the screen: "x" is stored, "yz" is dropped, and the call still
  // succeeds.
  EXPECT_EQ(VioWrtCharStr(const_cast<PCH>("xyz"), 3, 24, 79, 0), NO_ERROR);
  EXPECT_EQ(Chars(24, 79, 1), "x");
  EXPECT_EQ(VioWrtCharStr(const_cast<PCH>("x"), 1, 25, 0, 0), ERROR_VIO_ROW);
  EXPECT_EQ(VioWrtCharStr(const_cast<PCH>("x"), 1, 0, 80, 0), ERROR_VIO_COL);
  EXPECT_EQ(VioWrtCharStr(nullptr, 1, 0, 0, 0), ERROR_VIO_INVALID_PARMS);
  EXPECT_EQ(VioWrtCharStrAtt(const_cast<PCH>("x"), 1, 0, 0, nullptr, 0), ERROR_VIO_INVALID_PARMS);
  BYTE attr = 0x0C;
  EXPECT_EQ(VioWrtCharStrAtt(const_cast<PCH>("R"), 1, 4, 0, &attr, 0), NO_ERROR);
  char ach[2];
  USHORT cb = 2;
  // A cell is the character byte followed by its attribute byte, so one cell takes two bytes.
  ASSERT_EQ(VioReadCellStr(ach, &cb, 4, 0, 0), NO_ERROR);
  EXPECT_EQ(ach[0], 'R');
  EXPECT_EQ(static_cast<BYTE>(ach[1]), 0x0C);
}

TEST(VioCalls, ScrollingTheWholeScreenMovesTextAndCursor) {
  ASSERT_EQ(VioWrtCharStr(const_cast<PCH>("keep"), 4, 24, 0, 0), NO_ERROR);
  ASSERT_EQ(VioSetCurPos(24, 3, 0), NO_ERROR);
  BYTE abCell[2] = {' ', 0x07};
  // 0xFFFF for bottom and right means up to the last row and column. The two rows freed at the
  // bottom are filled with abCell.
  ASSERT_EQ(VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 2, abCell, 0), NO_ERROR);
  EXPECT_EQ(Chars(22, 0, 4), "keep");
  EXPECT_EQ(Chars(24, 0, 4), "    ");
  USHORT usRow, usCol;
  ASSERT_EQ(VioGetCurPos(&usRow, &usCol, 0), NO_ERROR);
  EXPECT_EQ(usRow, 22);
  EXPECT_EQ(usCol, 3);
  EXPECT_EQ(VioScrollUp(0, 0, 24, 79, 1, nullptr, 0), ERROR_VIO_INVALID_PARMS);
  EXPECT_EQ(VioScrollUp(25, 0, 24, 79, 1, abCell, 0), ERROR_VIO_ROW);
}

TEST(VioCalls, CodePages) {
  EXPECT_EQ(VioSetCp(0, 437, 0), NO_ERROR);
  EXPECT_EQ(VioSetCp(0, 850, 0), NO_ERROR);
  EXPECT_EQ(VioSetCp(0, 0, 0), NO_ERROR);
  EXPECT_EQ(VioSetCp(0, 1252, 0), ERROR_VIO_BAD_CP);
  EXPECT_EQ(VioSetCp(1, 437, 0), ERROR_VIO_INVALID_PARMS);
  EXPECT_EQ(VioSetCp(0, 437, 3), ERROR_VIO_INVALID_HANDLE);
}

TEST(VioCalls, NothingIsShownWithoutATerminal) {
  ASSERT_TRUE(kNoTerminal);
  ULONG fShown = 7;
  EXPECT_EQ(VioQueryShown(&fShown, 0), NO_ERROR);
  EXPECT_EQ(fShown, 0u);
  EXPECT_EQ(VioQueryShown(&fShown, 1), ERROR_VIO_INVALID_HANDLE);
  EXPECT_EQ(VioQueryShown(nullptr, 0), ERROR_VIO_INVALID_PARMS);
}

TEST(KbdCalls, NoKeyWithoutATerminal) {
  KBDKEYINFO key;
  key.fbStatus = 0xFF;
  ASSERT_EQ(KbdCharIn(&key, IO_NOWAIT, 0), NO_ERROR);
  EXPECT_EQ(key.fbStatus, 0);
  EXPECT_EQ(KbdCharIn(&key, 2, 0), ERROR_KBD_INVALID_IOWAIT);
  EXPECT_EQ(KbdCharIn(nullptr, IO_NOWAIT, 0), ERROR_KBD_PARAMETER);
  EXPECT_EQ(KbdCharIn(&key, IO_NOWAIT, 1), ERROR_KBD_INVALID_HANDLE);
}

void WaitForKey(ULONG_PTR) {
  KBDKEYINFO key;
  KbdCharIn(&key, IO_WAIT, 0);
}

TEST(KbdCalls, WaitingThreadEndsWhenKilled) {
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, WaitForKey, 0, CREATE_READY, 65536), NO_ERROR);
  DosSleep(100);
  EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);  // still waiting
  ASSERT_EQ(DosKillThread(tid), NO_ERROR);
  APIRET rc = ERROR_THREAD_NOT_TERMINATED;
  // At most 300 rounds of 10 ms, so a thread that survives the kill fails the test after about 3
  // seconds instead of hanging it.
  for (int i = 0; i < 300 && rc == ERROR_THREAD_NOT_TERMINATED; ++i) {
    DosSleep(10);
    // The ID is passed by address, so each round hands over a copy and tid stays intact.
    TID t = tid;
    rc = DosWaitThread(&t, DCWW_NOWAIT);
  }
  EXPECT_NE(rc, ERROR_THREAD_NOT_TERMINATED);
}

TEST(MouCalls, NoMouseWithoutATerminal) {
  HMOU hmou = 0;
  EXPECT_EQ(MouOpen(nullptr, &hmou), ERROR_MOUSE_NO_DEVICE);
  MOUEVENTINFO ev;
  USHORT fWait = MOU_WAIT;
  EXPECT_EQ(MouReadEventQue(&ev, &fWait, 1), ERROR_MOUSE_INV_HANDLE);
  EXPECT_EQ(MouDrawPtr(1), ERROR_MOUSE_INV_HANDLE);
  EXPECT_EQ(MouClose(1), ERROR_MOUSE_INV_HANDLE);
  EXPECT_EQ(MouOpen(nullptr, nullptr), ERROR_MOUSE_INV_PARMS);
}

}  // namespace
