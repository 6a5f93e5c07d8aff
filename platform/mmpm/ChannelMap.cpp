/*
 * Turns a WAVE channel mask into one ALSA position per channel, then either sets these as the
 * PCM's map or works out which file channel each device channel takes. ApplyChannelMap comes
 * first; DeviceChannelOrder serves a device that did not take the map and passes the device's
 * positions to ChannelOrder for matching. Both ways replace a mask of 0 by the usual layout.
 */
#include "ChannelMap.h"

#include <cstdlib>
#include <vector>

namespace mmpm {

namespace {

// ALSA's position of each bit of a WAVE channel mask.
const unsigned kPositions[] = {
    SND_CHMAP_FL,  SND_CHMAP_FR,  SND_CHMAP_FC,  SND_CHMAP_LFE, SND_CHMAP_RL,  SND_CHMAP_RR,
    SND_CHMAP_FLC, SND_CHMAP_FRC, SND_CHMAP_RC,  SND_CHMAP_SL,  SND_CHMAP_SR,  SND_CHMAP_TC,
    SND_CHMAP_TFL, SND_CHMAP_TFC, SND_CHMAP_TFR, SND_CHMAP_TRL, SND_CHMAP_TRC, SND_CHMAP_TRR,
};

// ALSA's default order, the first n of these for 4, 5, 6 and 8 channels.
const unsigned kAlsaOrder[] = {SND_CHMAP_FL, SND_CHMAP_FR, SND_CHMAP_RL,  SND_CHMAP_RR,
                               SND_CHMAP_FC, SND_CHMAP_LFE, SND_CHMAP_SL, SND_CHMAP_SR};

constexpr ULONG kMaxOrdered = 32;

}  // namespace

ULONG DefaultChannelMask(ULONG ulChannels) {
  switch (ulChannels) {
    case 4: return 0x33;   // FL FR BL BR
    case 5: return 0x37;   // FL FR FC BL BR
    case 6: return 0x3F;   // FL FR FC LFE BL BR
    case 8: return 0x63F;  // FL FR FC LFE BL BR SL SR
  }
  return 0;
}

// Takes the set bits from the lowest up: mask 0x33 with 4 channels gives FL, FR, RL, RR.
void ChannelPositions(ULONG ulMask, ULONG ulChannels, unsigned* aPos) {
  const ULONG cBits = sizeof kPositions / sizeof kPositions[0];
  ULONG bit = 0;
  for (ULONG c = 0; c < ulChannels; ++c) {
    while (bit < cBits && !(ulMask & (1u << bit))) ++bit;
    aPos[c] = bit < cBits ? kPositions[bit++] : unsigned{SND_CHMAP_UNKNOWN};
  }
}

bool ApplyChannelMap(snd_pcm_t* pcm, ULONG ulMask, ULONG ulChannels) {
  if (ulMask == 0) ulMask = DefaultChannelMask(ulChannels);
  if (!pcm || ulMask == 0 || ulChannels == 0) return false;
  // The struct ends in an open array of positions, so their room is allocated behind it.
  std::vector<unsigned char> storage(sizeof(snd_pcm_chmap_t) + ulChannels * sizeof(unsigned));
  snd_pcm_chmap_t* map = reinterpret_cast<snd_pcm_chmap_t*>(storage.data());
  map->channels = ulChannels;
  ChannelPositions(ulMask, ulChannels, map->pos);
  return snd_pcm_set_chmap(pcm, map) >= 0;
}

bool AlsaDefaultPositions(ULONG ulChannels, unsigned* aPos) {
  if (ulChannels != 4 && ulChannels != 5 && ulChannels != 6 && ulChannels != 8) return false;
  for (ULONG c = 0; c < ulChannels; ++c) aPos[c] = kAlsaOrder[c];
  return true;
}

bool ChannelOrder(ULONG ulMask, ULONG ulChannels, const unsigned* aDevice, unsigned char* aFrom) {
  if (ulMask == 0) ulMask = DefaultChannelMask(ulChannels);
  if (ulMask == 0 || ulChannels == 0 || ulChannels > kMaxOrdered) return false;
  unsigned file[kMaxOrdered];
  ChannelPositions(ulMask, ulChannels, file);
  bool used[kMaxOrdered] = {};
  bool moved = false;
  // Five channels with mask 0 are FL FR FC RL RR in the file; a device in ALSA's order FL FR RL RR
  // FC gets aFrom 0 1 3 4 2.
  for (ULONG d = 0; d < ulChannels; ++d) {
    ULONG s = 0;
    while (s < ulChannels && (used[s] || file[s] != aDevice[d] || file[s] == SND_CHMAP_UNKNOWN)) ++s;
    if (s == ulChannels) return false;
    used[s] = true;
    aFrom[d] = static_cast<unsigned char>(s);
    moved = moved || s != d;
  }
  return moved;
}

bool DeviceChannelOrder(snd_pcm_t* pcm, ULONG ulMask, ULONG ulChannels, unsigned char* aFrom) {
  if (ulChannels > kMaxOrdered) return false;
  unsigned device[kMaxOrdered];
  bool known = false;
  if (snd_pcm_chmap_t* map = snd_pcm_get_chmap(pcm)) {
    if (map->channels == ulChannels) {
      for (ULONG c = 0; c < ulChannels; ++c) {
        // Drops the flag bits that ALSA may set beside a position, which would spoil the
        // comparison.
        device[c] = map->pos[c] & SND_CHMAP_POSITION_MASK;
        known = known || device[c] != SND_CHMAP_UNKNOWN;
      }
    }
    std::free(map);
  }
  // A map with a different channel count or only unknown positions counts as none.
  if (!known && !AlsaDefaultPositions(ulChannels, device)) return false;
  return ChannelOrder(ulMask, ulChannels, device, aFrom);
}

}  // namespace mmpm
