// Whether the terminal type (TERM) is one that the layer can drive with its
// xterm/ANSI sequences: not unset, empty or "dumb".
#pragma once

namespace vio {

bool TerminalTypeUsable(const char* pszTerm);

}  // namespace vio
