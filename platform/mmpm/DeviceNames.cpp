// The device list from ALSA's name hints and its cards.
#include "DeviceNames.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <sstream>

namespace mmpm {

namespace {

// A hint's field, or "" (ALSA hands out copies that the caller frees).
std::string HintField(const void* hint, const char* id) {
  char* value = snd_device_name_get_hint(hint, id);
  if (!value) return std::string();
  std::string s = value;
  std::free(value);
  return s;
}

// Each description line is indented by itself, so that only device names begin at the left edge.
// An empty description adds no line.
void AddDevice(std::ostringstream& out, const std::string& name, const std::string& description) {
  out << name << '\n';
  std::istringstream lines(description);
  std::string line;
  while (std::getline(lines, line)) out << "    " << line << '\n';
}

void AddNameHints(std::ostringstream& out) {
  void** hints = nullptr;
  // Card -1 asks for the hints of all cards. On failure nothing is added, and the caller still
  // goes on to list the cards.
  if (snd_device_name_hint(-1, "pcm", &hints) != 0 || !hints) return;
  for (void** hint = hints; *hint; ++hint) {
    const std::string name = HintField(*hint, "NAME");
    if (name.empty()) continue;
    std::string description = HintField(*hint, "DESC");
    const std::string direction = HintField(*hint, "IOID");  // empty: both ways
    if (!direction.empty()) description += "\n(" + direction + " only)";
    AddDevice(out, name, description);
  }
  snd_device_name_free_hint(hints);
}

// hw:C,D and plughw:C,D for every PCM device D of card C.
void AddCardDevices(std::ostringstream& out, int card) {
  snd_ctl_t* ctl = nullptr;
  const std::string ctlName = "hw:" + std::to_string(card);
  // A card whose control device does not open is left out; the listing continues with the next
  // card.
  if (snd_ctl_open(&ctl, ctlName.c_str(), 0) != 0) return;
  snd_ctl_card_info_t* info = nullptr;
  snd_ctl_card_info_alloca(&info);
  std::string cardName = ctlName;
  if (snd_ctl_card_info(ctl, info) == 0) cardName = snd_ctl_card_info_get_name(info);
  // Starting from -1 yields the first device, and ALSA sets -1 again after the last one.
  int device = -1;
  while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
    snd_pcm_info_t* pcm = nullptr;
    snd_pcm_info_alloca(&pcm);
    snd_pcm_info_set_device(pcm, static_cast<unsigned>(device));
    std::string pcmName;
    // When this query fails the device is still listed, described by the card's name alone.
    if (snd_ctl_pcm_info(ctl, pcm) == 0) pcmName = snd_pcm_info_get_name(pcm);
    const std::string where = std::to_string(card) + "," + std::to_string(device);
    const std::string what = cardName + (pcmName.empty() ? "" : ", " + pcmName);
    AddDevice(out, "hw:" + where, what + "\nthe card directly, in its own formats only");
    AddDevice(out, "plughw:" + where, what + "\nthe card with rate and format conversion");
  }
  snd_ctl_close(ctl);
}

}  // namespace

std::string DeviceNamesText() {
  std::ostringstream out;
  AddNameHints(out);
  // The same pattern for cards: -1 asks for the first and comes back after the last.
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) AddCardDevices(out, card);
  return out.str();
}

}  // namespace mmpm
