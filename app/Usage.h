// The usage screen: banner, version, an optional message and the help text
// of the documented options, in three pages.
#pragma once

#include "os2def.h"

// Shows the usage screen headed by pszMessage (null: no message). On a
// console the text goes to standard error and the user is asked before each
// further page; answering "n" ends the program with exit code ulQuitCode (0
// when the screen was asked for, 2 after a refused command line). Otherwise
// (a file or a pipe) the whole text goes to standard output without prompts.
void ShowUsage(PCSZ pszMessage, ULONG ulQuitCode = 0);
