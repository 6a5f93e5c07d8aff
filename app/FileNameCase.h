// Which file a typed name means on a case-sensitive file system: a
// recording goes to the name as typed; playing and appending also find a
// file stored under the capitalised form of the name (older recordings were
// stored so), as long as nothing has the name as typed.
#pragma once

#include "os2def.h"

// Whether the last path component of pszName has a "." (an extension, or a
// name such as ".rc" that is kept as typed).
bool HasExtension(PCSZ pszName);

// A name in use as typed, or one for a new file (fFindStored false), is
// kept. With fFindStored (playing, "/app") the first letter a to z of the
// last path component becomes upper case when a file of that name exists.
// pszName is changed in place.
void ChooseNameCase(PSZ pszName, bool fFindStored);
