// How many colours the terminal type (TERM) has: terminfo's "colors" from
// the compiled terminfo entry ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS and
// the system's directories), else a table of common types (monochrome:
// names with "mono", the DEC VT terminals). 0 for a terminal without colour.
#pragma once

namespace vio {

int TerminalColourCount(const char* pszTerm);

// The "colors" number of a compiled terminfo entry (cb bytes at pb); -1
// when it is not a terminfo entry, 0 when it has no colors capability.
int ColoursOfTerminfo(const unsigned char* pb, unsigned long cb);

}  // namespace vio
