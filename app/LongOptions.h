// The long options of the usual command-line conventions, "--help",
// "--version", "--list-devices", "--quiet" and "--device=NAME" (or
// "--device NAME"), taken out of the command line before the option table
// parses the rest.
#pragma once

#include "Mem.h"
#include "os2def.h"

struct CLongOptions {
  ULONG fHelp = 0;         // "--help" came first of "--help" and "--version"
  ULONG fVersion = 0;      // "--version" came first
  ULONG fListDevices = 0;  // "--list-devices"
  ULONG fQuiet = 0;        // "--quiet"
  ULONG fDevice = 0;       // "--device" was given
  CString strDevice;       // its name
};

// Reads the long options of the command line (the process's own arguments
// when pszCommandLine is null) into *pLong and the rest of the line, as it
// stands, into *pstrRest. Words in double quotes are no options; a value may
// be quoted ("" inside the quotes is one double quote). Raises a CString for
// "--device" without a name.
void TakeLongOptions(PCSZ pszCommandLine, CLongOptions* pLong, CString* pstrRest);

// Prints "sonilo <major>.<minor>" and a new line on standard output.
void PrintVersion();
