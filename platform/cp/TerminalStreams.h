// Standard output and standard error on a terminal: every text that the
// process writes there through stdio shows control characters visibly
// ("\x1b" for Esc), so that a file name with an escape sequence can neither
// colour the terminal nor set its title. Line feed, carriage return, tab and
// backspace pass. Files and pipes get the bytes unchanged.
#pragma once

#include <string>

namespace cp {

// Replaces stdout and stderr by filtering streams where they are terminals
// (at load).
void GuardTerminalStreams();

// The visible form of cb bytes at pch for a terminal: C0 controls (but
// \n \r \t \b) and DEL as "\xHH"; C1 controls as "\xHH" per byte, in a UTF-8
// locale (fUtf8) as their two-byte form. *pfPendingC2 carries a UTF-8 lead
// byte 0xC2 that ended the previous piece.
void AppendVisible(std::string& out, const char* pch, size_t cb, bool fUtf8, bool* pfPendingC2);

}  // namespace cp
