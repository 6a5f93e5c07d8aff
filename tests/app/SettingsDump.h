// Test helper: the run settings with their run options as text, one
// "name=value" line each, and the text read back into a map.
#pragma once

#include <map>
#include <string>

#include "RunSettings.h"

std::string DumpSettings(const CRunSettings& rs);
std::map<std::string, std::string> ParseSettingsDump(const std::string& strDump);
