// Names of follow-on output files: the given name with a running number or
// with the current date and time added before its extension, always a name
// under which no file exists yet.
#pragma once

#include "os2cp.h"

// Naming modes (the run option ulNewNameMode that "/cfn" sets): numbered
// names for 0 (no "/cfn") and 1 ("/cfn"), date-and-time names for 2
// ("/cfn:d").
enum : ULONG {
  YM_NAME_MODE_NONE = 0,
  YM_NAME_MODE_NUMBERED = 1,
  YM_NAME_MODE_DATETIME = 2,
};

enum : ULONG {
  YM_FILE_NAME_SIZE = 256,  // the callers' name buffers
};

// Where the date-and-time names read the clock (DosGetDateTime in the program).
typedef APIRET (*PFNYMGETDATETIME)(PDATETIME pdt);

// Writes into pszName (cbName bytes) a name derived from pszFileName under
// which no file exists, and returns pszName.
//
// The extension is the text from the last "." of the name's last component
// ("/" and "\" both separate components) to the end; without one the
// extension is empty. Numbered names put "-%03lu" before it, the number being
// *pulFileNumber increased by 1 for every name tried (so numbers keep rising
// across calls and skip names that exist): take.wav gives take-001.wav.
// Date-and-time names put "YYYYMMDDhhmmss" there, and when that name exists
// "YYYYMMDDhhmmsshh" with the hundredths, read again every 30 ms until it
// names no file. A directory does not count as an existing file.
//
// Returns null (pszName then empty) when a name does not fit into cbName.
PSZ NextFileName(PCSZ pszFileName, ULONG ulNewNameMode, PULONG pulFileNumber, PSZ pszName,
                 ULONG cbName, PFNYMGETDATETIME pfnGetDateTime = DosGetDateTime);
