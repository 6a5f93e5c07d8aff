// The two long options of the usual command-line conventions, "--help" and
// "--version", found as whole words anywhere on the command line.
#pragma once

#include "os2def.h"

enum LongOption { LONG_OPTION_NONE, LONG_OPTION_HELP, LONG_OPTION_VERSION };

// The first of "--help" and "--version" on the command line (the process's
// own arguments when pszCommandLine is null); words in double quotes are no
// options.
LongOption FindLongOption(PCSZ pszCommandLine);

// Prints "sonilo <major>.<minor>" and a new line on standard output.
void PrintVersion();
