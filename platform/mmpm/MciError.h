// Error codes of the modules and their texts. A failing call keeps a detail
// text (for example ALSA's reason) for the device index it concerns and
// returns the code with index + 1 in its high 16 bits, so that
// mciGetErrorString can give the whole story.
#pragma once

#include <string>

#include "os2def.h"

namespace mmpm {

constexpr ULONG kNoDevice = 0xFFFFFFFFu;
// The index under which a device opened by name keeps its detail texts.
constexpr ULONG kNamedDeviceIndex = 0xFFFEu;

// Fail: remembers the detail for the device index (the last one per index)
// and returns the code to give to the caller.
ULONG Fail(ULONG ulCode, ULONG ulIndex, const std::string& detail);
// BaseText: the text of the low 16 bits of a code, null for an unknown one.
const char* BaseText(ULONG ulCode);
// ErrorString: the implementation of mciGetErrorString.
ULONG ErrorString(ULONG ulError, char* pszBuffer, USHORT usLength);

}  // namespace mmpm
