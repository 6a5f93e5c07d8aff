// Text screen (VIO), keyboard (KBD) and mouse (MOU) services of the platform
// layer, on the controlling terminal.
//
// The layer keeps a model of the text screen: one code-page byte and one
// attribute per cell, as many rows as the terminal has and at least 80
// columns. Every write changes the model and sends the cells that changed to
// the terminal (/dev/tty, never standard output) as xterm/ANSI sequences.
// Row 0 of the model is the terminal's top row; the program draws inline
// where the cursor stands, and what it drew stays in the scrollback. Cells
// beyond the terminal's real width are kept but not shown.
//
// Bytes are shown as the characters of the screen's code page (850 by
// default, 437 after VioSetCp(437)), as UTF-8 in a UTF-8 locale (LC_ALL,
// LC_CTYPE or LANG naming UTF-8) and as the nearest ASCII otherwise.
// Attributes are the 16-colour PC attributes: low nibble foreground, bits 4-6
// background, bit 7 blink (0x0E yellow, 0x0C light red). The normal
// attribute 0x07 is shown in the terminal's own colours, and a black
// background as the terminal's own background.
//
// Without a terminal (no /dev/tty, TERM unset, empty or "dumb", or the
// platform setting SONILO_VIO_NOTTY=1) the model is kept and nothing is
// sent; KbdCharIn with wait blocks until the thread is killed; MouOpen fails.
//
// The terminal is touched (modes, output, cursor queries, input) only while
// the process group is the terminal's foreground group: in the background
// the changes wait in the model. After a resize, and on coming back to the
// foreground, the layer finds the drawing's place again (it asks the
// terminal for the cursor; after a continue the drawing goes below the
// shell's text, after a resize its bottom goes where the cursor went) and
// sends it whole; the program's rows and columns stay the same for it, and
// rows that fall outside the terminal are not sent.
//
// While the layer is in use the terminal is in a raw mode that keeps Ctrl+C
// as SIGINT (no echo, no line editing), with the keypad in application mode
// and the cursor hidden. Mouse reporting is on only between MouOpen and
// MouClose. The terminal is put back on every way out (normal end, error
// exit, fatal signal, trap) and around Ctrl+Z (back on SIGTSTP, raw again on
// SIGCONT).
//
// Handles: 0 is the default screen and keyboard; a mouse handle comes from
// MouOpen. Calls are thread-safe: each one changes the model and the terminal
// as a whole, and a thread killed by DosKillThread never ends inside one,
// except in the waits of KbdCharIn and MouReadEventQue, where it ends.
#pragma once

#include "os2def.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef USHORT HVIO;
typedef USHORT HKBD;
typedef USHORT HMOU;
typedef HMOU* PHMOU;
typedef CHAR* PCH;

// Return codes of the screen, keyboard and mouse calls.
enum : APIRET {
  ERROR_VIO_BAD_CP = 355,          // VioSetCp: code page neither 0, 437 nor 850
  ERROR_VIO_ROW = 358,             // row outside the screen
  ERROR_VIO_COL = 359,             // column outside the screen
  ERROR_VIO_INVALID_PARMS = 421,   // a null pointer or a reserved word not 0
  ERROR_VIO_INVALID_HANDLE = 436,  // screen handle other than 0
  ERROR_VIO_INVALID_LENGTH = 438,  // VIOMODEINFO.cb below 2
  ERROR_KBD_INVALID_IOWAIT = 373,  // KbdCharIn: wait flag neither 0 nor 1
  ERROR_KBD_PARAMETER = 376,       // KbdCharIn: null record
  ERROR_KBD_INVALID_HANDLE = 439,  // keyboard handle other than 0
  ERROR_MOUSE_NO_DEVICE = 385,     // MouOpen: no terminal
  ERROR_MOUSE_INV_HANDLE = 386,    // handle not open (or closed meanwhile)
  ERROR_MOUSE_INV_PARMS = 387,     // a null pointer, a wait flag not 0 or 1
};

// ------------------------------------------------------------------ screen
#pragma pack(push, 1)
typedef struct _VIOMODEINFO {
  USHORT cb;      // in: size of the record the caller passes (2 to 34)
  UCHAR fbType;   // 1: colour text mode
  UCHAR color;    // 4: 16 colours
  USHORT col;     // text columns: the terminal's, at least 80
  USHORT row;     // text rows: the terminal's
  USHORT hres;    // col * 8
  USHORT vres;    // row * 16
  UCHAR fmt_ID;   // 0
  UCHAR attrib;   // 1: one attribute byte per cell
  ULONG buf_addr;        // 0: the screen buffer is not addressable
  ULONG buf_length;      // row * col * 2
  ULONG full_length;     // row * col * 2
  ULONG partial_length;  // row * col * 2
  ULONG ext_data_addr;   // 0
} VIOMODEINFO, *PVIOMODEINFO;
#pragma pack(pop)

// VioGetMode: fills the fields that lie within pvmi->cb bytes.
APIRET VioGetMode(PVIOMODEINFO pvmi, HVIO hvio);
// VioGetCurPos: the terminal's real cursor (asked from the terminal with a
// short time-out; the last position the layer knows when it gives no answer).
// A cursor below the model's last row is reported on the last row.
APIRET VioGetCurPos(PUSHORT pusRow, PUSHORT pusCol, HVIO hvio);
// VioSetCurPos: moves the terminal's cursor (ERROR_VIO_ROW/COL outside).
APIRET VioSetCurPos(USHORT usRow, USHORT usCol, HVIO hvio);
// VioScrollUp: moves the rectangle's lines up by cbLines; the lines that come
// in are filled with the cell pbCell (character, attribute). A bottom row or
// right column beyond the screen means its last row or column; cbLines 0
// does nothing, cbLines at least the rectangle's height blanks it. Scrolling
// the whole screen scrolls the terminal itself, so that its top lines go to
// the scrollback (the screen is never erased); the new lines there show
// blank in the terminal's own colours.
APIRET VioScrollUp(USHORT usTopRow, USHORT usLeftCol, USHORT usBotRow, USHORT usRightCol,
                   USHORT cbLines, PBYTE pbCell, HVIO hvio);
// VioWrtCharStr: writes cb characters from (row, column), keeping the
// cells' attributes; the text wraps to the next row and stops at the end of
// the screen.
APIRET VioWrtCharStr(PCH pchStr, USHORT cb, USHORT usRow, USHORT usCol, HVIO hvio);
// VioWrtCharStrAtt: the same, giving every written cell the attribute *pbAttr.
// For both, the written cells wait in the model until VioShowBuf, and are
// sent at once when the program has just taken a key or mouse event; what
// nothing shows goes out 110 ms after the last send (2 ms after the write
// when that is longer ago), and at the latest when the process ends or the
// cursor is moved or the screen scrolled.
APIRET VioWrtCharStrAtt(PCH pchStr, USHORT cb, USHORT usRow, USHORT usCol, PBYTE pbAttr,
                        HVIO hvio);
// VioWrtNameStr: a label (cbLabel code-page characters, as VioWrtCharStr
// writes them) followed by a file name (its bytes as the file system has
// them), in cCells cells from (row, col) within the row, keeping the cells'
// attributes, as one write. The name is shown as the shell lists it: in a
// UTF-8 locale as its characters (wide ones in two cells, combining marks
// with the character before them, bytes that are no UTF-8 as "?"),
// otherwise ASCII and "?" for the rest; control characters visibly ("^["
// for Esc). A longer name is cut on a character, with "…" ("~" outside
// UTF-8) where it is cut and its extension kept; blanks fill the cells after
// a shorter one. The model keeps ASCII for the name's cells ("?" for
// others, VioReadCharStr).
APIRET VioWrtNameStr(PCH pchLabel, USHORT cbLabel, PCH pchName, USHORT cbName, USHORT usRow,
                     USHORT usCol, USHORT cCells, HVIO hvio);
// VioShowBuf: sends the written cells to the terminal at once: after a batch
// of fields that belong together, or for a text that is replaced right after
// and is to be seen all the same. The range (usOffset, cb) is not looked at:
// every written cell goes. A program that changes the screen often calls it
// no more often than a person can follow (every 50 ms).
APIRET VioShowBuf(USHORT usOffset, USHORT cb, HVIO hvio);
// VioQueryShown (an addition of this layer): *pfShown receives 1 when the
// screen is sent to a terminal, 0 when there is none (see above: the model
// is kept and nothing written to it is ever seen). The answer holds for the
// whole process.
APIRET VioQueryShown(PULONG pfShown, HVIO hvio);
// VioReadCellStr: reads *pcb bytes of cells (character, attribute pairs)
// from (row, column), wrapping like the writes; *pcb receives the bytes read.
APIRET VioReadCellStr(PCH pchCellStr, PUSHORT pcb, USHORT usRow, USHORT usCol, HVIO hvio);
// VioReadCharStr: the same for the characters alone.
APIRET VioReadCharStr(PCH pchStr, PUSHORT pcb, USHORT usRow, USHORT usCol, HVIO hvio);
// VioSetCp: code page 437 or 850 for what is written from now on; 0 is the
// default (850). ERROR_VIO_BAD_CP for others. usReserved must be 0.
APIRET VioSetCp(USHORT usReserved, USHORT usCodePage, HVIO hvio);

// ---------------------------------------------------------------- keyboard
#pragma pack(push, 1)
typedef struct _KBDKEYINFO {
  UCHAR chChar;    // character; 0 or 0xE0 for an extended key
  UCHAR chScan;    // scan code
  UCHAR fbStatus;  // 0x40 a final character; 0x42 an extended key; 0 none
  UCHAR bNlsShift; // 0
  USHORT fsState;  // shift state: bits 0 and 1 shift, 2 and 8 Ctrl, 3 and 9 Alt
  ULONG time;      // milliseconds (monotonic) when the key was read
} KBDKEYINFO, *PKBDKEYINFO;
#pragma pack(pop)

#define KBDSTF_RIGHTSHIFT 0x0001
#define KBDSTF_LEFTSHIFT 0x0002
#define KBDSTF_CONTROL 0x0004
#define KBDSTF_ALT 0x0008
#define KBDSTF_LEFTCONTROL 0x0100
#define KBDSTF_LEFTALT 0x0200
#define KBDTRF_FINAL_CHAR_IN 0x40
#define KBDTRF_EXTENDED_CODE 0x02

#define IO_WAIT 0
#define IO_NOWAIT 1
// KbdCharIn: the next key. IO_WAIT blocks until one comes (a thread killed
// there ends); IO_NOWAIT returns at once, with fbStatus 0 when there is none.
// Keys: printable characters (as code-page bytes; UTF-8 input is mapped to
// the screen's code page, characters it lacks are dropped), Esc 0x1B (a lone
// Esc is told from an escape sequence by a pause of 150 ms), Enter 0x0D,
// Backspace 0x08, Tab 0x09, control characters (Ctrl+] 0x1D, Ctrl+_ 0x1F);
// extended keys (fbStatus 0x42, chChar 0xE0): Up 0x48, Down 0x50, Left 0x4B,
// Right 0x4D, Home 0x47, End 0x4F, PgUp 0x49, PgDn 0x51, Ins 0x52, Del 0x53,
// F1-F12, with the shift state of the terminal's modifier report;
// Ctrl+keypad plus 0x90 and minus 0x8E (chChar 0) where the terminal tells
// them apart; Alt+key (Esc and key at once) as extended key with chChar 0
// and the key's scan code. Unknown sequences are dropped whole.
APIRET KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd);
// KbdSetSuspendKey: fAsKey 1 makes the terminal's suspend key (Ctrl+Z) a
// key (character 0x1A) instead of stopping the program; 0 gives it back
// its stop. A stop sent by another process (SIGTSTP, SIGSTOP) still stops.
APIRET KbdSetSuspendKey(USHORT fAsKey, HKBD hkbd);

// ------------------------------------------------------------------- mouse
#pragma pack(push, 1)
typedef struct _MOUEVENTINFO {
  USHORT fs;   // 0x01 motion without button, 0x02 motion with button 1 down,
               // 0x04 button 1 pressed, 0x08/0x10 the same for button 2
               // (right), 0x20/0x40 for button 3 (middle); 0 all released
  ULONG time;  // milliseconds (monotonic)
  SHORT row;   // text cell of the pointer
  SHORT col;
} MOUEVENTINFO, *PMOUEVENTINFO;
#pragma pack(pop)

#define MOU_NOWAIT 0x0000
#define MOU_WAIT 0x0001
// MouOpen: pszDriver is ignored (null for the default). Turns on the
// terminal's mouse reporting (xterm 1000/1002 with SGR 1006 reports).
// ERROR_MOUSE_NO_DEVICE without a terminal. One mouse at a time: opening it
// again answers the same handle.
APIRET MouOpen(PSZ pszDriver, PHMOU phmou);
// MouDrawPtr: the terminal draws its own pointer; succeeds for an open handle.
APIRET MouDrawPtr(HMOU hmou);
// MouReadEventQue: the next event; *pfWait MOU_WAIT blocks until one comes
// (a thread killed there ends), MOU_NOWAIT gives an all-zero event when
// there is none. Events of the wheel are dropped. A wait that is under way
// when the mouse is closed answers ERROR_MOUSE_INV_HANDLE.
APIRET MouReadEventQue(PMOUEVENTINFO pmouevEvent, PUSHORT pfWait, HMOU hmou);
// MouClose: turns mouse reporting off and drops the queued events.
APIRET MouClose(HMOU hmou);

#ifdef __cplusplus
}
#endif
