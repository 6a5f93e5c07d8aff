/*
 * Opens one ALSA simple mixer at a time and works the "Master" volume and the capture source
 * through it. Open must succeed first; it goes through Attach, which closes the mixer held before.
 * The volume calls need the master element, but SelectCapture needs only the mixer, so a device
 * without a master volume can still switch its source.
 */
#include "CardControls.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "AlsaBackend.h"
#include "os2mci.h"

namespace mmpm {

CardControls::~CardControls() { Detach(); }

// The element belongs to the mixer and goes with it, so both pointers are cleared together.
// Calling this again does nothing.
void CardControls::Detach() {
  if (mixer_) snd_mixer_close(mixer_);
  mixer_ = nullptr;
  master_ = nullptr;
}

bool CardControls::Attach(const char* name) {
  Detach();
  if (snd_mixer_open(&mixer_, 0) < 0) {
    mixer_ = nullptr;
    return false;
  }
  if (snd_mixer_attach(mixer_, name) < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer_) < 0) {
    Detach();
    return false;
  }
  snd_mixer_selem_id_t* id;
  snd_mixer_selem_id_alloca(&id);
  snd_mixer_selem_id_set_name(id, "Master");
  snd_mixer_elem_t* elem = snd_mixer_find_selem(mixer_, id);
  // A missing "Master" is no failure: Attach still returns true, and Open looks at master_ itself.
  if (elem && snd_mixer_selem_has_playback_volume(elem)) master_ = elem;
  return true;
}

bool CardControls::Open(const std::string& control, int card) {
  AlsaErrorCapture capture;
  // A PCM name with arguments ("hw:1,0", "plughw:...") names no control
  // device of its own; the card's serves it.
  if (!control.empty() && Attach(control.c_str()) && master_) return true;
  // With no card to try, a mixer attached above without a master volume is kept for its capture
  // sources.
  if (card < 0) return mixer_ != nullptr;
  char name[32];
  std::snprintf(name, sizeof name, "hw:%d", card);
  // Attaching the card has closed the control device's mixer, so that one has to be attached anew
  // when the card fails.
  return Attach(name) || (!control.empty() && Attach(control.c_str()));
}

bool CardControls::SetMaster(ULONG ulPercent) {
  if (!master_) return false;
  long lo = 0, hi = 0;
  snd_mixer_selem_get_playback_volume_range(master_, &lo, &hi);
  // Rounds down, while GetMaster rounds to the nearest percent. In a range of 0..87, 50 percent
  // sets 87 * 50 / 100 = 43, which reads back as (4300 + 43) / 87 = 49.
  long v = lo + (hi - lo) * static_cast<long>(ulPercent) / 100;
  return snd_mixer_selem_set_playback_volume_all(master_, v) == 0;
}

bool CardControls::GetMaster(ULONG* pulPercent) {
  if (!master_) return false;
  snd_mixer_handle_events(mixer_);
  long lo = 0, hi = 0, v = 0;
  snd_mixer_selem_get_playback_volume_range(master_, &lo, &hi);
  if (snd_mixer_selem_get_playback_volume(master_, SND_MIXER_SCHN_FRONT_LEFT, &v) != 0) return false;
  *pulPercent = hi > lo ? static_cast<ULONG>((v - lo) * 100 + (hi - lo) / 2) / (hi - lo) : 0;
  return true;
}

bool CardControls::SelectCapture(const char* pszName) {
  if (!mixer_ || !pszName) return false;
  // Enumerated source lists come first. An item matches when it begins with the name in any case,
  // so "Line" also takes "Line In"; the first match decides the result, even if setting it fails.
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
    if (snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e)) {
      int items = snd_mixer_selem_get_enum_items(e);
      for (int i = 0; i < items; ++i) {
        char item[64];
        if (snd_mixer_selem_get_enum_item_name(e, i, sizeof item, item) == 0 &&
            strncasecmp(item, pszName, std::strlen(pszName)) == 0) {
          return snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_MONO, i) == 0;
        }
      }
    }
  }
  // Capture switches are tried only when no list had the item, and here the control's whole name
  // must match.
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
    if (snd_mixer_selem_has_capture_switch(e) && strcasecmp(snd_mixer_selem_get_name(e), pszName) == 0) {
      return snd_mixer_selem_set_capture_switch_all(e, 1) == 0;
    }
  }
  return false;
}

const char* ConnectorName(ULONG ulConnectorType) {
  switch (ulConnectorType) {
    case MCI_CD_STREAM_CONNECTOR: return "CD";
    case MCI_MICROPHONE_CONNECTOR: return "Mic";
    case MCI_LINE_IN_CONNECTOR: return "Line";
    case MCI_PHONE_LINE_CONNECTOR: return "Phone";
    case MCI_VIDEO_IN_CONNECTOR: return "Video";
    case MCI_INTERNAL_AUDIO_CONNECTOR: return "Aux";
    default: return nullptr;
  }
}

}  // namespace mmpm
