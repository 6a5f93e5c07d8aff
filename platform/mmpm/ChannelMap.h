// The ALSA channel map of a WAVE channel mask, and the order of the samples
// for a device that takes no channel map.
#pragma once

#include <alsa/asoundlib.h>

#include "os2def.h"

namespace mmpm {

// WAVE's mask for a file that gives none (mask 0): the speakers of the usual
// layout for that many channels (4: quad, 5: 5.0, 6: 5.1, 8: 7.1), 0 for
// the others.
ULONG DefaultChannelMask(ULONG ulChannels);
// Hands the speaker positions of ulMask (WAVE bit order: front left, front
// right, centre, LFE, back left, back right, ...) to the PCM as its channel
// map, one position per channel in the order of the set bits; channels
// beyond the mask's bits are unknown positions. A mask of 0 stands for
// DefaultChannelMask. Returns whether a map was set.
bool ApplyChannelMap(snd_pcm_t* pcm, ULONG ulMask, ULONG ulChannels);
// The positions that ApplyChannelMap hands over: aPos[0 .. ulChannels-1].
void ChannelPositions(ULONG ulMask, ULONG ulChannels, unsigned* aPos);
// ALSA's order for a device that reports no map (what the sound servers'
// plug-ins take: 4: FL FR RL RR, 5: + FC, 6: + LFE, 8: + SL SR); false for
// the other counts.
bool AlsaDefaultPositions(ULONG ulChannels, unsigned* aPos);
// The order of the samples for a device whose channels sit at aDevice:
// aFrom[d] is the file's channel that goes to the device's channel d. False
// (and nothing to do) when the order is the same, or when a position of the
// device has no channel of the file, or the file has one twice.
bool ChannelOrder(ULONG ulMask, ULONG ulChannels, const unsigned* aDevice, unsigned char* aFrom);
// The order for the open PCM (its own map, else ALSA's default order), after
// ApplyChannelMap failed; false when the samples go as they are.
bool DeviceChannelOrder(snd_pcm_t* pcm, ULONG ulMask, ULONG ulChannels, unsigned char* aFrom);

}  // namespace mmpm
