// Signals that the process was started with ignored (nohup ignores SIGHUP;
// a shell without job control ignores SIGINT and SIGQUIT for a background
// job). The layer keeps them ignored: it never installs a handler of its own
// for them, and a library that took them is given SIG_IGN back.
#pragma once

#include <signal.h>

namespace cp {

// Notes the dispositions the process started with; the first call counts
// (made at load, before any handler of the layer is set).
void NoteInheritedIgnores();
// Whether sig was ignored when the process started.
bool IgnoredAtStart(int sig);
// sigaction(sig, psa) unless sig was ignored at start; then SIG_IGN.
void SetUnlessIgnored(int sig, const struct sigaction* psa);

}  // namespace cp
