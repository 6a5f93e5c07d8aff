// Falling back to ALSA's plug layer when a device does not take a sample
// format that Sonilo plays or records (24, 32 bits, float; 8 bits, mu-law,
// A-law): the plug layer converts from or to the nearest format the device
// takes.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace mmpm {

// Whether the open PCM takes none of its configurations in this format.
bool RefusesFormat(snd_pcm_t* pcm, snd_pcm_format_t format);
// "plug:'NAME'" for a device name that is no plug device already (the name
// is quoted, so that a device's own arguments stay its own); "" when the
// name already names the plug layer or cannot be quoted.
std::string PlugNameFor(const std::string& name);

}  // namespace mmpm
