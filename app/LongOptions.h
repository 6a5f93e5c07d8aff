// The long options of the usual command-line conventions ("--help",
// "--device=NAME", "--speed=X", ...), taken out of the command line before
// the parser reads the rest. Which words they are and what they set are
// rows of the option table (OptionTable.h).
#pragma once

#include "Mem.h"
#include "RunSettings.h"
#include "os2def.h"

// Takes the long options of one stage (OPTSTAGE_FIRST or OPTSTAGE_LONG) out
// of the command line (the process's own arguments when pszCommandLine is
// null), applies them to rs in order and returns the rest of the line as it
// stands. Words in double quotes are no options. The rows' setters raise a
// CString for a bad or missing value.
CString TakeLongOptions(PCSZ pszCommandLine, ULONG ulStage, CRunSettings& rs);

// "--help" and "--version": the first of the two given counts.
void SetHelpOption(CRunSettings& rs, PCSZ pszValue);
void SetVersionOption(CRunSettings& rs, PCSZ pszValue);
// "--device": the name; an empty one raises a CString.
void SetDeviceOption(CRunSettings& rs, PCSZ pszValue);

// Prints "sonilo <major>.<minor>" and a new line on standard output.
void PrintVersion();
