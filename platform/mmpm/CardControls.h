// The mixer controls of an ALSA device: the master volume and the capture
// source, from the PCM's own control device (a sound server's "default"
// control reaches the server's volume) or else the card's. Used on control
// threads only (never on the mixer thread).
#pragma once

#include <alsa/asoundlib.h>

#include <string>

#include "os2def.h"

namespace mmpm {

class CardControls {
 public:
  ~CardControls();
  // Open: the mixer of the control device `control` when it has a master
  // volume, else the card's (card -1: none). False when neither opens (then
  // nothing works).
  bool Open(const std::string& control, int card);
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
  // Attach: the mixer of one control device, with its master element.
  bool Attach(const char* name);
  void Detach();

  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* master_ = nullptr;
};

// ConnectorName: the ALSA control name for a connector type (line, mic,
// cd...), null for types with no capture source of their own.
const char* ConnectorName(ULONG ulConnectorType);

}  // namespace mmpm
