// The sample format of a run: the settings give it, opening the file settles
// it (playing: the file's own; appending: the existing file's).
#pragma once

#include "RunSettings.h"

struct CStreamFormat {
  ULONG ulBits;
  ULONG ulRate;
  ULONG ulTag;
  ULONG ulChannels;
};

// The format as the settings give it.
CStreamFormat FormatOf(const CRunSettings& rs);
