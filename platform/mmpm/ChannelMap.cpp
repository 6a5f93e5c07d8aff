/*
 * Assigns the set bits of a WAVE channel mask to the channels, lowest bit first, and hands the
 * resulting positions to ALSA in a temporary map.
 */
#include "ChannelMap.h"

#include <vector>

namespace mmpm {

namespace {

// ALSA's position of each bit of a WAVE channel mask.
const unsigned kPositions[] = {
    SND_CHMAP_FL,  SND_CHMAP_FR,  SND_CHMAP_FC,  SND_CHMAP_LFE, SND_CHMAP_RL,  SND_CHMAP_RR,
    SND_CHMAP_FLC, SND_CHMAP_FRC, SND_CHMAP_RC,  SND_CHMAP_SL,  SND_CHMAP_SR,  SND_CHMAP_TC,
    SND_CHMAP_TFL, SND_CHMAP_TFC, SND_CHMAP_TFR, SND_CHMAP_TRL, SND_CHMAP_TRC, SND_CHMAP_TRR,
};

}  // namespace

void ChannelPositions(ULONG ulMask, ULONG ulChannels, unsigned* aPos) {
  const ULONG cBits = sizeof kPositions / sizeof kPositions[0];
  // Carries on from channel to channel, so no bit is used twice: mask 0x5 with 3 channels gives
  // FL, FC and unknown.
  ULONG bit = 0;
  for (ULONG c = 0; c < ulChannels; ++c) {
    while (bit < cBits && !(ulMask & (1u << bit))) ++bit;
    aPos[c] = bit < cBits ? kPositions[bit++] : unsigned{SND_CHMAP_UNKNOWN};
  }
}

bool ApplyChannelMap(snd_pcm_t* pcm, ULONG ulMask, ULONG ulChannels) {
  if (!pcm || ulMask == 0 || ulChannels == 0) return false;
  // The map structure ends in an array of positions without a size, so room for one per channel is
  // added.
  std::vector<unsigned char> storage(sizeof(snd_pcm_chmap_t) + ulChannels * sizeof(unsigned));
  snd_pcm_chmap_t* map = reinterpret_cast<snd_pcm_chmap_t*>(storage.data());
  map->channels = ulChannels;
  ChannelPositions(ulMask, ulChannels, map->pos);
  return snd_pcm_set_chmap(pcm, map) >= 0;
}

}  // namespace mmpm
