// How a typed file name becomes the name of the run's file on a
// case-sensitive file system, so that names round-trip: "sonilo /r take"
// records Take.wav, and "sonilo take" then plays it.
#pragma once

#include "os2def.h"

// Whether the last path component of pszName has a "." (an extension, or a
// name such as ".rc" that is kept as typed).
bool HasExtension(PCSZ pszName);

// A name in use as typed is kept. Otherwise the first letter of the last path
// component becomes upper case for a recording (a new file in any mode), and
// for playing when a file of that name exists. pszName is changed in place.
void ChooseNameCase(PSZ pszName, bool fRecord);
