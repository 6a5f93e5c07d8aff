/*
 * Picks one entry of the semicolon-separated device list by index and parses it into either an
 * ALSA name or the options of the simulated device. LookupDevice reads the environment on each
 * call, so a changed list counts from the next look-up. Errors travel outward through the why
 * strings, and LookupDevice puts the index and the entry in front.
 */
#include "DeviceList.h"

#include <cstdlib>
#include <vector>

#include "os2mci.h"

namespace mmpm {

// Empty parts are kept: "a;;b" gives three entries, so "b" has index 2, and the empty one is
// refused only when it is looked up.
static std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    parts.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return parts;
}

static bool ParseCapture(const std::string& value, SimOptions* sim, std::string* why) {
  if (value == "silence") {
    sim->capture = CaptureSource::Silence;
  } else if (value == "counter") {
    sim->capture = CaptureSource::Counter;
  } else if (value.compare(0, 5, "sine:") == 0) {
    char* end = nullptr;
    double hz = std::strtod(value.c_str() + 5, &end);
    // The end pointer catches both no number at all and text after it ("440x"). Writing the test
    // as !(hz > 0.0) refuses NaN as well, and the upper limit refuses infinity.
    if (end == value.c_str() + 5 || *end != '\0' || !(hz > 0.0) || hz > 192000.0) {
      *why = "capture=sine:HZ needs a frequency above 0, got \"" + value + "\"";
      return false;
    }
    sim->capture = CaptureSource::Sine;
    sim->sineHz = hz;
  } else if (value.empty()) {
    *why = "capture= needs a source (silence, sine:HZ, counter or a file name)";
    return false;
  } else {
    // Whatever matches no source above is a file name, even "sine" without its colon.
    sim->capture = CaptureSource::File;
    sim->captureFile = value;
  }
  return true;
}

// ParseCount: a decimal number 0..limit.
static bool ParseCount(const std::string& value, long limit, long* pResult) {
  // Nine digits fit a 32-bit long, so strtol cannot overflow; signs and blanks are refused because
  // it would accept them.
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  long v = std::strtol(value.c_str(), nullptr, 10);
  if (v > limit) return false;
  *pResult = v;
  return true;
}

static bool ParseSimOption(const std::string& option, SimOptions* sim, std::string* why) {
  // Only the first "=" divides, so "play=a=b.wav" names the file "a=b.wav". A comma cannot be part
  // of a value, as the entry was split there before.
  size_t eq = option.find('=');
  std::string key = option.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
  if (eq == std::string::npos) {
    *why = "simulated device option \"" + option + "\" has no \"=\"";
    return false;
  }
  if (key == "play") {
    sim->playFile = value;
    return true;
  }
  if (key == "capture") return ParseCapture(value, sim, why);
  if (key == "loop" && (value == "0" || value == "1")) {
    sim->loop = value == "1";
    return true;
  }
  if (key == "again" && (value == "0" || value == "1")) {
    sim->failAgain = value == "1";
    return true;
  }
  if (key == "pace" && (value == "real" || value == "fast")) {
    sim->realTime = value == "real";
    return true;
  }
  // A count that is malformed or above its limit leaves the field alone and falls through to the
  // common message below.
  if (key == "fail" && ParseCount(value, 100000000L, &sim->failAfter)) return true;
  if (key == "recover" && ParseCount(value, 3600000L, &sim->recoverMs)) return true;
  if (key == "reopen" && ParseCount(value, 3600000L, &sim->reopenMs)) return true;
  *why = "simulated device option \"" + option +
         "\" is not one of play=FILE, capture=SOURCE, loop=0|1, pace=real|fast, fail=BUFFERS, recover=MS, reopen=MS, again=0|1";
  return false;
}

bool ParseDeviceEntry(const std::string& entry, DeviceChoice* pChoice, std::string* pWhy) {
  // Filled locally and copied at the end, so a bad option leaves *pChoice as it was.
  DeviceChoice choice;
  choice.text = entry;
  // "sim" and "sim:" both stand for the defaults, while a name such as "simple" goes to ALSA.
  if (entry.compare(0, 4, "sim:") == 0 || entry == "sim") {
    choice.simulated = true;
    std::string options = entry.size() > 4 ? entry.substr(4) : std::string();
    if (!options.empty()) {
      for (const std::string& option : Split(options, ',')) {
        if (!ParseSimOption(option, &choice.sim, pWhy)) return false;
      }
    }
  } else {
    if (entry.empty()) {
      *pWhy = "the device entry is empty";
      return false;
    }
    choice.alsaName = entry;
  }
  *pChoice = choice;
  return true;
}

ULONG LookupDevice(ULONG ulIndex, DeviceChoice* pChoice, std::string* pWhy) {
  const char* list = std::getenv("SONILO_AUDIO_DEVICES");
  std::vector<std::string> entries;
  if (list && *list) {
    entries = Split(list, ';');
  } else {
    entries.push_back("default");
  }
  if (ulIndex >= entries.size()) {
    *pWhy = "no audio device with index " + std::to_string(ulIndex) + " (" +
            std::to_string(entries.size()) + " device" + (entries.size() == 1 ? "" : "s") +
            (list && *list ? " listed in SONILO_AUDIO_DEVICES)" : ": set SONILO_AUDIO_DEVICES)");
    return MCIERR_INVALID_DEVICE_NAME;
  }
  std::string why;
  if (!ParseDeviceEntry(entries[ulIndex], pChoice, &why)) {
    *pWhy = "audio device " + std::to_string(ulIndex) + " (\"" + entries[ulIndex] + "\"): " + why;
    return MCIERR_INVALID_DEVICE_NAME;
  }
  return MCIERR_SUCCESS;
}

}  // namespace mmpm
