// The ALSA channel map of a WAVE channel mask.
#pragma once

#include <alsa/asoundlib.h>

#include "os2def.h"

namespace mmpm {

// Hands the speaker positions of ulMask (WAVE bit order: front left, front
// right, centre, LFE, back left, back right, ...) to the PCM as its channel
// map, one position per channel in the order of the set bits; channels
// beyond the mask's bits are unknown positions. A mask of 0, or a device
// without channel maps, leaves the device's own map. Returns whether a map
// was set.
bool ApplyChannelMap(snd_pcm_t* pcm, ULONG ulMask, ULONG ulChannels);
// The positions that ApplyChannelMap hands over: aPos[0 .. ulChannels-1].
void ChannelPositions(ULONG ulMask, ULONG ulChannels, unsigned* aPos);

}  // namespace mmpm
