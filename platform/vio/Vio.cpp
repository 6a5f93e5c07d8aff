// The VIO calls on the console's screen model.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "CodePage.h"
#include "Console.h"
#include "NameLayout.h"
#include "os2vio.h"

using vio::Console;

namespace {

// The smallest cb that VioGetMode accepts. With cb 2 the call succeeds, but PutField skips each
// field that ends beyond byte 2.
constexpr USHORT kMinModeInfo = 2;

// Stores a value only if the whole field lies within the cb bytes the caller declared, so a caller
// with a shorter structure gets the leading fields and nothing is written past its end.
template <class T>
void PutField(PVIOMODEINFO pvmi, T VIOMODEINFO::*field, T value) {
  // Offset of the field's end from the start of the structure. A 2-byte field at offset 4 ends at
  // 6: it is written with cb 6 and left alone with cb 5.
  size_t cbEnd = reinterpret_cast<const char*>(&(pvmi->*field)) -
                 reinterpret_cast<const char*>(pvmi) + sizeof(T);
  if (cbEnd <= pvmi->cb) std::memcpy(&(pvmi->*field), &value, sizeof(T));
}

// Common path of VioWrtCharStr and VioWrtCharStrAtt; a null pbAttr means that the caller gave no
// attribute. A null string is accepted with cb 0, and then the position is still checked.
APIRET Write(PCH pchStr, USHORT cb, USHORT usRow, USHORT usCol, const BYTE* pbAttr, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (!pchStr && cb) return ERROR_VIO_INVALID_PARMS;
  // Declared ahead of the lock guard, so it outlives it: locals are destroyed in reverse order,
  // and the mutex is released first.
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  vio::Screen& screen = con.Model();
  // Checked under the lock, because the size comes from the shared model and has to be the one
  // that the write below works with.
  if (usRow >= screen.Rows()) return ERROR_VIO_ROW;
  if (usCol >= screen.Cols()) return ERROR_VIO_COL;
  screen.Write(usRow, usCol, pchStr, cb, pbAttr);
  con.Flush();
  return NO_ERROR;
}

}  // namespace

extern "C" APIRET VioGetMode(PVIOMODEINFO pvmi, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (!pvmi) return ERROR_VIO_INVALID_PARMS;
  if (pvmi->cb < kMinModeInfo) return ERROR_VIO_INVALID_LENGTH;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  USHORT usRows, usCols;
  {
    // Rows and columns are copied under one hold of the lock, so that they belong to the same
    // screen size. Filling the caller's structure needs no lock.
    std::lock_guard<std::mutex> lock(con.ScreenMutex());
    usRows = con.Model().Rows();
    usCols = con.Model().Cols();
  }
  // Two bytes a cell, character and attribute: 25 rows of 80 columns give 4000. The leading 2ul
  // makes the whole product unsigned long.
  ULONG cbBuffer = 2ul * usRows * usCols;
  PutField<UCHAR>(pvmi, &VIOMODEINFO::fbType, 1);
  PutField<UCHAR>(pvmi, &VIOMODEINFO::color, 4);
  PutField<USHORT>(pvmi, &VIOMODEINFO::col, usCols);
  PutField<USHORT>(pvmi, &VIOMODEINFO::row, usRows);
  // Pixel sizes are derived from cells of 8 by 16: 80 columns give 640, 25 rows give 400.
  PutField<USHORT>(pvmi, &VIOMODEINFO::hres, static_cast<USHORT>(usCols * 8u));
  PutField<USHORT>(pvmi, &VIOMODEINFO::vres, static_cast<USHORT>(usRows * 16u));
  PutField<UCHAR>(pvmi, &VIOMODEINFO::fmt_ID, 0);
  PutField<UCHAR>(pvmi, &VIOMODEINFO::attrib, 1);
  PutField<ULONG>(pvmi, &VIOMODEINFO::buf_addr, 0);
  PutField<ULONG>(pvmi, &VIOMODEINFO::buf_length, cbBuffer);
  PutField<ULONG>(pvmi, &VIOMODEINFO::full_length, cbBuffer);
  PutField<ULONG>(pvmi, &VIOMODEINFO::partial_length, cbBuffer);
  PutField<ULONG>(pvmi, &VIOMODEINFO::ext_data_addr, 0);
  return NO_ERROR;
}

extern "C" APIRET VioGetCurPos(PUSHORT pusRow, PUSHORT pusCol, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (!pusRow || !pusCol) return ERROR_VIO_INVALID_PARMS;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  // The query runs before ScreenMutex is taken, as in VioScrollUp; only the position it leaves
  // behind is read under the lock. Keep this order.
  con.QueryCursor();
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  con.KnownCursor(pusRow, pusCol);
  return NO_ERROR;
}

extern "C" APIRET VioSetCurPos(USHORT usRow, USHORT usCol, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  if (usRow >= con.Model().Rows()) return ERROR_VIO_ROW;
  if (usCol >= con.Model().Cols()) return ERROR_VIO_COL;
  con.SetCursor(usRow, usCol);
  return NO_ERROR;
}

extern "C" APIRET VioScrollUp(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow,
                              USHORT usRightCol, USHORT cbLines, PBYTE pbCell, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (!pbCell) return ERROR_VIO_INVALID_PARMS;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  {
    // Only the top left corner is checked here, before the terminal is asked for its cursor; the
    // bottom and right bounds go to ScrollUp as the caller gave them. The block ends the lock
    // ahead of the query.
    std::lock_guard<std::mutex> lock(con.ScreenMutex());
    if (usTopRow >= con.Model().Rows()) return ERROR_VIO_ROW;
    if (usLeftCol >= con.Model().Cols()) return ERROR_VIO_COL;
  }
  // Where the terminal's cursor really is, so that it moves with the text.
  con.QueryCursor();
  // Held until the return, so that no other call that takes this lock gets between the model's
  // scroll, the terminal's scroll and the flush.
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  bool fWhole;
  USHORT cTerminalLines;
  // The caller's cell is two bytes, the character first and then the attribute. cTerminalLines is
  // used only when ScrollUp sets fWhole.
  con.Model().ScrollUp(usTopRow, usLeftCol, usBotRow, usRightCol, cbLines,
                       vio::Cell{pbCell[0], pbCell[1]}, &fWhole, &cTerminalLines);
  if (fWhole) con.ScrollTerminal(cTerminalLines);
  con.Flush();
  return NO_ERROR;
}

extern "C" APIRET VioWrtCharStr(PCH pchStr, USHORT cb, USHORT usRow, USHORT usCol, HVIO hvio) {
  return Write(pchStr, cb, usRow, usCol, nullptr, hvio);
}

extern "C" APIRET VioWrtCharStrAtt(PCH pchStr, USHORT cb, USHORT usRow, USHORT usCol,
                                   PBYTE pbAttr, HVIO hvio) {
  // Refused here because Write takes a null attribute as plain text. This test precedes the handle
  // check, so a call with both wrong gets ERROR_VIO_INVALID_PARMS.
  if (!pbAttr) return ERROR_VIO_INVALID_PARMS;
  return Write(pchStr, cb, usRow, usCol, pbAttr, hvio);
}

// Writes a label and, right behind it, a name, together in at most cCells cells. With cCells 20
// and a label of 5, the name is laid out for 15 cells; at column 70 it starts at column 75.
extern "C" APIRET VioWrtNameStr(PCH pchLabel, USHORT cbLabel, PCH pchName, USHORT cbName,
                                USHORT usRow, USHORT usCol, USHORT cCells, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if ((!pchLabel && cbLabel) || (!pchName && cbName)) return ERROR_VIO_INVALID_PARMS;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  // Keeps cCells - cLabel from going negative, which the cast to size_t below would turn into a
  // huge width. A label as wide as cCells leaves the name 0 cells.
  const USHORT cLabel = std::min(cbLabel, cCells);
  const std::vector<vio::NameCell> cells =
      vio::LayOutName(pchName, cbName, static_cast<size_t>(cCells - cLabel), con.Utf8());
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  vio::Screen& screen = con.Model();
  if (usRow >= screen.Rows()) return ERROR_VIO_ROW;
  if (usCol >= screen.Cols()) return ERROR_VIO_COL;
  // The label stays within the row, as the name does.
  const USHORT cShown = std::min<USHORT>(cLabel, static_cast<USHORT>(screen.Cols() - usCol));
  screen.Write(usRow, usCol, pchLabel, cShown, nullptr);
  // The name's place follows from the label's full length, not the shown part. On 80 columns a
  // label of 12 at column 70 shows 10 characters, and the name is left out since 82 is past the
  // row.
  if (usCol + cLabel < screen.Cols()) screen.WriteName(usRow, static_cast<USHORT>(usCol + cLabel), cells);
  con.Flush();
  return NO_ERROR;
}

extern "C" APIRET VioShowBuf(USHORT /*usOffset*/, USHORT /*cb*/, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  // The offset and length are ignored; unlike the writing calls, which use Flush, this one calls
  // FlushNow.
  con.FlushNow();
  return NO_ERROR;
}

extern "C" APIRET VioQueryShown(PULONG pfShown, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (!pfShown) return ERROR_VIO_INVALID_PARMS;
  vio::NoCancelScope noCancel;
  *pfShown = Console::Get().HasTerminal() ? 1 : 0;
  return NO_ERROR;
}

extern "C" APIRET VioSetCp(USHORT usReserved, USHORT usCodePage, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (usReserved != 0) return ERROR_VIO_INVALID_PARMS;
  // Code page 0 selects the default, which then has to pass the same check as a page named by the
  // caller.
  ULONG ulCp = usCodePage == 0 ? static_cast<ULONG>(vio::kDefaultCodePage) : usCodePage;
  if (ulCp != vio::kCodePage437 && ulCp != vio::kCodePage850) return ERROR_VIO_BAD_CP;
  vio::NoCancelScope noCancel;
  Console::Get().SetCodePage(ulCp);
  return NO_ERROR;
}

namespace {

// Common path of the two reading calls. *pcb holds the buffer's size in bytes on entry and the
// bytes stored on return; on an error it is left unchanged.
APIRET Read(PCH pch, PUSHORT pcb, USHORT usRow, USHORT usCol, bool fCells, HVIO hvio) {
  if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
  if (!pch || !pcb) return ERROR_VIO_INVALID_PARMS;
  vio::NoCancelScope noCancel;
  Console& con = Console::Get();
  std::lock_guard<std::mutex> lock(con.ScreenMutex());
  vio::Screen& screen = con.Model();
  if (usRow >= screen.Rows()) return ERROR_VIO_ROW;
  if (usCol >= screen.Cols()) return ERROR_VIO_COL;
  // Cells from the position to the end of the screen, across rows: on 25 by 80, row 24 and column
  // 70 leave 80 - 70 = 10.
  size_t cCellsLeft = static_cast<size_t>(screen.Rows() - usRow) * screen.Cols() - usCol;
  size_t cbCell = fCells ? 2 : 1;
  // Rounds down to whole cells: 5 bytes hold 2 cells with attributes, and *pcb comes back as 4. A
  // size of 0 reads nothing and succeeds.
  size_t cCells = std::min<size_t>(*pcb / cbCell, cCellsLeft);
  for (size_t i = 0; i < cCells; ++i) {
    // A running index over the screen, so that reading goes on in the next row. With 80 columns,
    // row 2, column 79 and i = 1 give 240, which is row 3, column 0.
    size_t iCell = static_cast<size_t>(usRow) * screen.Cols() + usCol + i;
    vio::Cell cell = screen.At(static_cast<USHORT>(iCell / screen.Cols()),
                               static_cast<USHORT>(iCell % screen.Cols()));
    pch[i * cbCell] = static_cast<CHAR>(cell.ch);
    if (fCells) pch[i * cbCell + 1] = static_cast<CHAR>(cell.attr);
  }
  *pcb = static_cast<USHORT>(cCells * cbCell);
  return NO_ERROR;
}

}  // namespace

extern "C" APIRET VioReadCellStr(PCH pchCellStr, PUSHORT pcb, USHORT usRow, USHORT usCol,
                                 HVIO hvio) {
  return Read(pchCellStr, pcb, usRow, usCol, true, hvio);
}

extern "C" APIRET VioReadCharStr(PCH pchStr, PUSHORT pcb, USHORT usRow, USHORT usCol, HVIO hvio) {
  return Read(pchStr, pcb, usRow, usCol, false, hvio);
}
