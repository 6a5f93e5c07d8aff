// The mixer controls of an ALSA card: the master volume and the capture
// source. Used on control threads only (never on the mixer thread).
#pragma once

#include <alsa/asoundlib.h>

#include "os2def.h"

namespace mmpm {

class CardControls {
 public:
  ~CardControls();
  // Open: the card's mixer; false when it has none (then nothing works).
  bool Open(int card);
  bool HasMaster() const { return master_ != nullptr; }
  // SetMaster/GetMaster: percent 0..100 of the "Master" playback volume.
  // GetMaster takes pending change events and reads the cached value: no
  // device access unless the volume changed.
  bool SetMaster(ULONG ulPercent);
  bool GetMaster(ULONG* pulPercent);
  // SelectCapture: makes the named capture source current (an enumerated
  // capture-source control with an item of that name, or a capture switch of
  // a control of that name). False when the card has no such source.
  bool SelectCapture(const char* pszName);

 private:
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* master_ = nullptr;
};

// ConnectorName: the ALSA control name for a connector type (line, mic,
// cd...), null for types with no capture source of their own.
const char* ConnectorName(ULONG ulConnectorType);

}  // namespace mmpm
