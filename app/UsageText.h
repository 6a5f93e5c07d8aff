// The fixed texts of the usage screen and the layout of its pages.
#pragma once

#include "os2def.h"

extern const char szUsageMaker[];        // the maker's name in the banner
extern const ULONG ulUsageVersionMajor;  // "Version 0.17"
extern const ULONG ulUsageVersionMinor;
extern const char szUsageNoMessage[];    // the line shown when there is no message
extern const char szUsagePrompt[];       // asks before the next page

// A piece of a page: a fixed text, or the usage lines of the option row
// that has the name pszOption ("/r", "--quiet"; OptionTable.h).
struct USAGEPIECE {
  PCSZ pszText;
  PCSZ pszOption;
};

// The pages, each piece ending in "\n"; every list ends with a piece of two
// null pointers.
extern const USAGEPIECE aUsagePage1[];
extern const USAGEPIECE aUsagePage2[];
extern const USAGEPIECE aUsagePage3[];
