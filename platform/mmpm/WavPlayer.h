// Plays a whole WAV file on device index 0 through the media control
// commands (the implementation of mciPlayFile).
#pragma once

#include "os2def.h"

namespace mmpm {

ULONG PlayWavFile(const char* pszFile);

}  // namespace mmpm
