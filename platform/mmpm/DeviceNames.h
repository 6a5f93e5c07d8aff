// The audio devices that ALSA knows, as text for a person: the PCMs of its
// name hints with their descriptions, then for every card its hw: and
// plughw: names per PCM device.
#pragma once

#include <string>

namespace mmpm {

// One block per device: the name on a line of its own, then its description
// lines indented by four blanks.
std::string DeviceNamesText();

}  // namespace mmpm
