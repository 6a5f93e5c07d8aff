// The fixed texts of the usage screen.
#pragma once

#include "os2def.h"

extern const char szUsageMaker[];        // the maker's name in the banner
extern const ULONG ulUsageVersionMajor;  // "Version 0.17"
extern const ULONG ulUsageVersionMinor;
extern const char szUsageNoMessage[];    // the line shown when there is no message
extern const char szUsagePrompt[];       // asks before the next page

// The pages of the help text, one line per element, each ending in "\n";
// every list ends with a null pointer.
extern const PCSZ apszUsagePage1[];
extern const PCSZ apszUsagePage2[];
extern const PCSZ apszUsagePage3[];
