// The audio devices by index: index 0 is ALSA's "default" unless the
// platform setting SONILO_AUDIO_DEVICES lists the devices (syntax in
// os2mci.h).
#pragma once

#include <string>

#include "os2def.h"

namespace mmpm {

enum class CaptureSource { Silence, Sine, Counter, File };

struct SimOptions {
  std::string playFile;  // empty: playback goes nowhere
  CaptureSource capture = CaptureSource::Silence;
  double sineHz = 440.0;
  std::string captureFile;
  bool loop = false;
  bool realTime = true;
  long failAfter = -1;    // the device is lost after this many buffers (-1: never)
  long recoverMs = -1;    // and can be opened again this long after (-1: never)
  long reopenMs = -1;     // how long the mixer tries to open it again (-1: its default)
  bool failAgain = false; // lost again at the first transfer after each reopen
};

struct DeviceChoice {
  std::string text;       // the entry as given
  bool simulated = false;
  std::string alsaName;   // for ALSA devices
  SimOptions sim;         // for the simulated device
};

// ParseDeviceEntry: one entry of the list. False with *pWhy on a bad entry.
bool ParseDeviceEntry(const std::string& entry, DeviceChoice* pChoice, std::string* pWhy);
// LookupDevice: the device of an index, from the current environment.
// MCIERR_SUCCESS, or MCIERR_INVALID_DEVICE_NAME with *pWhy.
ULONG LookupDevice(ULONG ulIndex, DeviceChoice* pChoice, std::string* pWhy);

}  // namespace mmpm
