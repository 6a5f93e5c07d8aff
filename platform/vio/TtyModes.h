// Modes of the controlling terminal: the raw mode of the layer, mouse
// reporting, and putting the terminal back on every way out. The restore
// path is async-signal-safe (it runs from the layer's restore hooks, from
// SIGTSTP and at exit).
#pragma once

namespace vio {

// Saves the terminal's modes, enters raw mode (no echo, no line editing,
// ISIG kept so that Ctrl+C stays SIGINT; keypad in application mode, cursor
// hidden) and installs the restore paths: atexit, the layer's restore hook,
// SIGTSTP (restore, then stop) and SIGCONT (raw again), SIGWINCH (a flag;
// SIGCONT sets one too, and both wake the input thread's poll).
// A process that is not in the terminal's foreground process group leaves
// the terminal alone: its modes are saved and raw mode entered by
// TtyResume once it is. Puts fd in non-blocking mode (its readers poll
// first). False when the modes cannot be read or set (then nothing else is
// changed).
bool TtyStart(int fd);

// Whether the process group is the terminal's foreground group: only then
// is the terminal touched (output, modes, queries, input), so that a
// program in the background neither stops on terminal output nor writes
// into the shell's. Async-signal-safe.
bool TtyIsForeground();

// In the foreground: sets the raw modes again (after starting in the
// background, or a stop and a continue, whatever the shell set meanwhile).
void TtyResume();

// Whether the suspend key reaches the program as a key (its character)
// instead of stopping it; applied at once when raw mode is on.
void TtySetSuspendKey(bool fAsKey);

// Mouse reporting on (xterm 1000, 1002, SGR 1006) or off.
void TtySetMouse(bool fOn);

// Puts the terminal back as it was found (once; again after a SIGCONT).
// Async-signal-safe.
void TtyRestore();

// Cursor queries sent and their reports read, so that the restore can take
// in an answer that is still on its way: a late answer read after the modes
// are back would be echoed onto the shell's line. The restore waits for it
// at most 300 ms, and not at all once the last query is a second old (a
// mute terminal does not hold up the end). Async-signal-safe.
void TtyNoteCursorQuery();
void TtyNoteCursorReport();

// How long a write waits for a terminal that takes nothing (its reader
// stopped, its output stopped) before it gives up.
constexpr int kTtyStallMs = 1000;
// The same for the drawing's sends while the program runs: they are often
// made on the audio thread, which must never wait longer than the audio the
// device holds (a lost send is sent whole again later).
constexpr int kTtySendStallMs = 50;

// Writes all of pv to the terminal. On a descriptor in non-blocking mode it
// waits at most msStall for the terminal to take more each time it takes
// nothing, so that a terminal that stands still holds no caller for good.
// False when the terminal is gone or stood still that long (then only a
// part went out). Async-signal-safe.
bool TtyWrite(int fd, const void* pv, unsigned long cb, int msStall = kTtyStallMs);

// Flags that the signal handlers set: the terminal was resized, or it was
// given back and taken again (its content may have changed). Read and clear.
bool TtyTakeResized();
bool TtyTakeContinued();
// Whether either flag is set (without clearing it).
bool TtyChangePending();
// The descriptor that becomes readable when a signal set one of the flags
// (-1: none), for the input thread's poll; TtyTakeWakes empties it.
int TtyWakeFd();
void TtyTakeWakes();

}  // namespace vio
