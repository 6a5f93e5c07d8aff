/*
 * Dispatches the amplifier-mixer's commands: SendCommand opens a device or finds it by id, then
 * hands the parameter block to the function for the message. MCI_OPEN only registers a parsed
 * choice; MCI_MIXSETUP opens the back end, starts a Mixer and returns a handle with MixWrite and
 * MixRead, through which buffers pass without SendCommand. Ids and handles live in two tables with
 * a mutex each, and shared pointers keep what was found alive after the table is unlocked. A
 * device's own mutex is taken before g_mixMutex where both are held, and is released before a
 * mixer is shut down.
 */
#include "MciDevice.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "AlsaBackend.h"
#include "CardControls.h"
#include "DeviceList.h"
#include "MciError.h"
#include "Mixer.h"
#include "SimBackend.h"
#include "Trace.h"

namespace mmpm {

namespace {

// id, index and choice are final once the device is in the table, so commands read them without
// the lock. The volume and gain are kept here and not just in the mixer: a level set before
// MCI_MIXSETUP is applied by it, and one set earlier survives a DEINIT.
struct Device {
  USHORT id = 0;
  ULONG index = 0;
  DeviceChoice choice;
  std::mutex m;  // guards the fields below
  bool acquired = false;
  std::shared_ptr<Mixer> mixer;
  ULONG mixHandle = 0;
  bool play = true;
  ULONG volume = 100;
  ULONG gain = 100;
  std::unique_ptr<CardControls> card;
  int cardNumber = -1;  // the mixer's card when `card` was opened
  bool cardTried = false;
};

// Guards the device table and g_nextId. It is not held together with a device's own mutex, so a
// slow command on one device does not block look-ups of others.
std::mutex g_devicesMutex;
std::map<USHORT, std::shared_ptr<Device>> g_devices;
USHORT g_nextId = 1;

// Mix handles: the write and read routines find their mixer here.
std::mutex g_mixMutex;
std::map<ULONG, std::shared_ptr<Mixer>> g_mixers;
ULONG g_nextMixHandle = 1;

// The simulated device's master volume.
std::atomic<ULONG> g_masterVolume{100};

// The returned pointer shares ownership: when MCI_CLOSE on another thread removes the entry, a
// command already under way still has a valid Device.
std::shared_ptr<Device> FindDevice(USHORT id) {
  std::lock_guard<std::mutex> lock(g_devicesMutex);
  auto it = g_devices.find(id);
  return it == g_devices.end() ? nullptr : it->second;
}

std::shared_ptr<Mixer> FindMixer(ULONG handle) {
  std::lock_guard<std::mutex> lock(g_mixMutex);
  auto it = g_mixers.find(handle);
  return it == g_mixers.end() ? nullptr : it->second;
}

// An event routine hands its buffer back on the mixer's own thread, which
// keeps the mixer alive: while the handle still names that mixer, it is
// queued to without the table's lock and look-up (once per buffer).
ULONG QueueTo(ULONG ulHandle, PMCI_MIX_BUFFER pBuffer, ULONG ulNumBuffers, bool fWrite) {
  Mixer* own = Mixer::OfThisThread();
  if (own && own->HasHandle(ulHandle)) return own->Queue(pBuffer, ulNumBuffers, fWrite);
  // Any other thread goes through the table. The shared pointer keeps the mixer alive during Queue
  // even if its handle is erased meanwhile, and a handle already erased is refused.
  std::shared_ptr<Mixer> mixer = FindMixer(ulHandle);
  return mixer ? mixer->Queue(pBuffer, ulNumBuffers, fWrite) : MCIERR_INVALID_DEVICE_ID;
}

ULONG MixWrite(ULONG ulHandle, PMCI_MIX_BUFFER pBuffer, ULONG ulNumBuffers) {
  return QueueTo(ulHandle, pBuffer, ulNumBuffers, true);
}

ULONG MixRead(ULONG ulHandle, PMCI_MIX_BUFFER pBuffer, ULONG ulNumBuffers) {
  return QueueTo(ulHandle, pBuffer, ulNumBuffers, false);
}

std::string Hex(ULONG v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%lX", static_cast<unsigned long>(v));
  return s;
}

// CheckFlags: MCI_NOTIFY and any flag outside `allowed` are refused.
ULONG CheckFlags(ULONG flags, ULONG allowed, ULONG index, const char* command) {
  if (flags & MCI_NOTIFY)
    return Fail(MCIERR_UNSUPPORTED_FLAG, index, std::string(command) + ": MCI_NOTIFY is not supported (use MCI_WAIT)");
  // MCI_WAIT is accepted with every command. The message shows just the refused bits, not the
  // whole flag word.
  if (flags & ~(allowed | MCI_WAIT))
    return Fail(MCIERR_UNSUPPORTED_FLAG, index, std::string(command) + ": flags " + Hex(flags & ~(allowed | MCI_WAIT)) +
                                                    " are not supported");
  return MCIERR_SUCCESS;
}

// ---------------------------------------------------------------- open
ULONG Open(ULONG flags, PMCI_OPEN_PARMS p) {
  TraceReopen();
  if (ULONG rc = CheckFlags(flags, MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, kNoDevice, "MCI_OPEN")) return rc;
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, kNoDevice, "MCI_OPEN: no parameter block");
  auto dev = std::make_shared<Device>();
  std::string why;
  ULONG index = kNamedDeviceIndex;
  if (!(flags & MCI_OPEN_TYPE_ID)) {
    // By name: pszDeviceType is one device entry, as in SONILO_AUDIO_DEVICES.
    // A value below 64 Ki is a type number without MCI_OPEN_TYPE_ID, no text.
    if (reinterpret_cast<ULONG_PTR>(p->pszDeviceType) < 0x10000)
      return Fail(MCIERR_MISSING_PARAMETER, index,
                  "MCI_OPEN: a device type number needs MCI_OPEN_TYPE_ID, else a device name is expected");
    if (!ParseDeviceEntry(p->pszDeviceType, &dev->choice, &why)) return Fail(MCIERR_INVALID_DEVICE_NAME, index, why);
  } else {
    // With MCI_OPEN_TYPE_ID the pointer field carries a number: the type in the low 16 bits, the
    // device index above them. For example 0x00020009 is the amplifier-mixer (9) with index 2, the
    // third entry of the list.
    ULONG type = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(p->pszDeviceType));
    index = type >> 16;
    if ((type & 0xFFFF) != MCI_DEVTYPE_AUDIO_AMPMIX)
      return Fail(MCIERR_INVALID_DEVICE_NAME, index,
                  "MCI_OPEN: device type " + std::to_string(type & 0xFFFF) + " is not the amplifier-mixer (9)");
    if (ULONG rc = LookupDevice(index, &dev->choice, &why)) return Fail(rc, index, why);
  }
  dev->index = index;
  {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    // There are 65535 ids besides 0, so this limit leaves at least one free and the search below
    // ends. The counter wraps from 65535 to 0, which is skipped, and an id that was closed is
    // given out again only when the counter comes round to it.
    if (g_devices.size() >= 0xFFFE) return Fail(MCIERR_OUT_OF_MEMORY, index, "too many open devices");
    while (g_nextId == 0 || g_devices.count(g_nextId)) ++g_nextId;
    dev->id = g_nextId++;
    g_devices[dev->id] = dev;
  }
  p->usDeviceID = dev->id;
  TraceEvent(dev->id, "open index=%lu name=%s", static_cast<unsigned long>(index), dev->choice.text.c_str());
  return MCIERR_SUCCESS;
}

// ------------------------------------------------------------- mixer
std::unique_ptr<Backend> MakeBackend(const DeviceChoice& choice) {
  if (choice.simulated) return std::unique_ptr<Backend>(new SimBackend(choice.sim));
  return std::unique_ptr<Backend>(new AlsaBackend(choice.alsaName));
}

// Takes the mixer away from the device; the caller holds dev.m and passes an empty *pOut, since
// the swap would otherwise put its content into the device. The mixer is handed out and not shut
// down here, so that the caller can release dev.m first and other commands on the device need not
// wait for the shutdown.
void DropMixer(Device& dev, std::shared_ptr<Mixer>* pOut) {
  if (dev.mixHandle) {
    std::lock_guard<std::mutex> lock(g_mixMutex);
    g_mixers.erase(dev.mixHandle);
    // Erasing the entry stops look-ups from other threads; clearing the mixer's own copy stops the
    // shortcut in QueueTo, which does not consult the table.
    if (dev.mixer) dev.mixer->SetHandle(0);
  }
  dev.mixHandle = 0;
  pOut->swap(dev.mixer);
}

// Runs from checks without effects to the steps that change something: flags, parameter block,
// format, back end, thread, handle. The results in *p are written last, so a failed setup leaves
// them as they were.
ULONG MixSetup(Device& dev, ULONG flags, PMCI_MIXSETUP_PARMS p) {
  const ULONG modes = MCI_MIXSETUP_INIT | MCI_MIXSETUP_DEINIT | MCI_MIXSETUP_QUERYMODE;
  if (ULONG rc = CheckFlags(flags, modes, dev.index, "MCI_MIXSETUP")) return rc;
  ULONG mode = flags & modes;
  // Comparing the masked value with single flags refuses both none of the three and a combination
  // such as INIT with QUERYMODE.
  if (mode != MCI_MIXSETUP_INIT && mode != MCI_MIXSETUP_DEINIT && mode != MCI_MIXSETUP_QUERYMODE)
    return Fail(MCIERR_FLAGS_NOT_COMPATIBLE, dev.index, "MCI_MIXSETUP: give one of INIT, DEINIT, QUERYMODE");
  // Handled before the parameter block is looked at, as DEINIT needs none. Without a mixer it
  // succeeds and does nothing.
  if (mode == MCI_MIXSETUP_DEINIT) {
    std::shared_ptr<Mixer> old;
    {
      std::lock_guard<std::mutex> lock(dev.m);
      DropMixer(dev, &old);
    }
    if (old) old->Shutdown();
    return MCIERR_SUCCESS;
  }
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_MIXSETUP: no parameter block");
  if (p->ulDeviceType != MCI_DEVTYPE_WAVEFORM_AUDIO)
    return Fail(MCIERR_INVALID_MODE, dev.index, "MCI_MIXSETUP: device type " + std::to_string(p->ulDeviceType) +
                                                    " is not waveform audio (7)");
  if (p->ulFormatMode != MCI_PLAY && p->ulFormatMode != MCI_RECORD)
    return Fail(MCIERR_INVALID_MODE, dev.index, "MCI_MIXSETUP: format mode " + std::to_string(p->ulFormatMode) +
                                                    " is neither play (4) nor record (14)");
  AudioFormat format;
  const char* whyFormat = nullptr;
  const MCI_MIX_WAVEEXT* pExt = static_cast<const MCI_MIX_WAVEEXT*>(p->pExtendedInfo);
  // A block shorter than the structure counts as not given, because reading its later fields would
  // run past its end.
  if (pExt && pExt->ulStructLength < sizeof(MCI_MIX_WAVEEXT)) pExt = nullptr;
  ULONG rcFormat = ResolveFormat(p->ulFormatTag, p->ulBitsPerSample, p->ulSamplesPerSec, p->ulChannels, pExt,
                                 &format, &whyFormat);
  // ResolveFormat accepts all that playback takes, so the narrower limits of recording are applied
  // on top. When both are exceeded, as with 32 bits and 12 channels, the sample size is the one
  // reported.
  if (rcFormat == MCIERR_SUCCESS && p->ulFormatMode == MCI_RECORD && (format.IsWide() || format.channels > 8)) {
    // Recording keeps its formats: 8 or 16 bits, up to 8 channels.
    rcFormat = format.IsWide() ? MCIERR_UNSUPP_BITSPERSAMPLE : MCIERR_UNSUPP_CHANNELS;
    whyFormat = format.IsWide() ? "recording takes 8 or 16 bits" : "recording takes 1..8 channels";
  }
  if (ULONG rc = rcFormat) {
    return Fail(rc, dev.index, std::string("MCI_MIXSETUP: ") + whyFormat + " (tag " + Hex(p->ulFormatTag) + ", " +
                                   std::to_string(p->ulBitsPerSample) + " bits, " +
                                   std::to_string(p->ulSamplesPerSec) + " Hz, " + std::to_string(p->ulChannels) +
                                   " channels)");
  }
  // A query stops here: it answers for the format alone, not for whether the device would open
  // with it, and needs no event routine. It takes no lock and works while a mixer is running.
  if (mode == MCI_MIXSETUP_QUERYMODE) return MCIERR_SUCCESS;
  if (!p->pmixEvent) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_MIXSETUP: no event routine (pmixEvent)");
  bool play = p->ulFormatMode == MCI_PLAY;

  // Held from the test for an existing mixer until the new one is stored, or two INITs at once
  // could both pass the test. Other commands that need this lock wait while the back end opens.
  std::lock_guard<std::mutex> lock(dev.m);
  if (dev.mixer) return Fail(MCIERR_SEQUENCE, dev.index, "MCI_MIXSETUP: the mixer is set up already");
  std::unique_ptr<Backend> backend = MakeBackend(dev.choice);
  std::string why;
  // On failure the back end goes with its unique_ptr and the device is unchanged, so MCI_MIXSETUP
  // can be tried again.
  if (!backend->Open(format, play, &why)) return Fail(MCIERR_DEVICE_OPEN, dev.index, why);
  MixerSettings settings;
  settings.usDeviceID = dev.id;
  settings.ulIndex = dev.index;
  settings.name = dev.choice.text;
  settings.play = play;
  settings.format = format;
  settings.pfnEvent = p->pmixEvent;
  // Playback starts with the stored volume, recording with the stored gain.
  settings.ulVolume = play ? dev.volume : dev.gain;
  auto mixer = std::make_shared<Mixer>(settings, std::move(backend));
  // The thread must run before the handle is published. If it does not start, neither the table
  // nor the device has been touched.
  if (ULONG rc = mixer->StartThread()) return rc;
  ULONG handle;
  {
    std::lock_guard<std::mutex> mixLock(g_mixMutex);
    while (g_nextMixHandle == 0 || g_mixers.count(g_nextMixHandle)) ++g_nextMixHandle;
    handle = g_nextMixHandle++;
    g_mixers[handle] = mixer;
    // Set under the table's lock, as DropMixer clears it, so the table entry and the mixer's own
    // copy change together. Handle 0 is never given out, since it stands for none.
    mixer->SetHandle(handle);
  }
  dev.mixer = mixer;
  dev.mixHandle = handle;
  dev.play = play;
  TraceEvent(dev.id, "setup mode=%s rate=%lu channels=%lu bits=%lu tag=0x%lx", play ? "play" : "record",
             static_cast<unsigned long>(p->ulSamplesPerSec), static_cast<unsigned long>(p->ulChannels),
             static_cast<unsigned long>(p->ulBitsPerSample), static_cast<unsigned long>(p->ulFormatTag));
  p->ulMixHandle = handle;
  p->pmixWrite = MixWrite;
  p->pmixRead = MixRead;
  // Proposes a twentieth of a second, rounded down to whole frames: 11025 Hz in 16-bit stereo is
  // 44100 bytes a second, 2205 in 50 ms, and 551 frames of 4 bytes make 2204.
  ULONG proposal = format.BytesPerSecond() / 20 / format.FrameBytes() * format.FrameBytes();
  p->ulBufferSize = proposal ? proposal : format.FrameBytes();
  // At about 50 ms each, 4 buffers hold 0.2 s of playback and 32 hold 1.6 s of recording.
  p->ulNumBuffers = play ? 4 : 32;
  return MCIERR_SUCCESS;
}

// Copies the pointer under the lock and lets go of it, so that calls into the mixer do not hold
// dev.m. The copy keeps the mixer alive if a DEINIT runs at the same time.
std::shared_ptr<Mixer> MixerOf(Device& dev) {
  std::lock_guard<std::mutex> lock(dev.m);
  return dev.mixer;
}

ULONG Buffer(Device& dev, ULONG flags, PMCI_BUFFER_PARMS p) {
  if (ULONG rc = CheckFlags(flags, MCI_ALLOCATE_MEMORY | MCI_DEALLOCATE_MEMORY, dev.index, "MCI_BUFFER")) return rc;
  ULONG mode = flags & (MCI_ALLOCATE_MEMORY | MCI_DEALLOCATE_MEMORY);
  if (mode != MCI_ALLOCATE_MEMORY && mode != MCI_DEALLOCATE_MEMORY)
    return Fail(MCIERR_FLAGS_NOT_COMPATIBLE, dev.index, "MCI_BUFFER: give one of ALLOCATE, DEALLOCATE");
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_BUFFER: no parameter block");
  // Freeing needs the mixer just as allocating does: MCI_DEALLOCATE_MEMORY has to come before
  // MCI_MIXSETUP_DEINIT, and after it gets MCIERR_SEQUENCE.
  std::shared_ptr<Mixer> mixer = MixerOf(dev);
  if (!mixer) return Fail(MCIERR_SEQUENCE, dev.index, "MCI_BUFFER: the mixer is not set up (MCI_MIXSETUP)");
  auto* list = static_cast<PMCI_MIX_BUFFER>(p->pBufList);
  if (mode == MCI_DEALLOCATE_MEMORY) {
    if (!mixer->Free(list, p->ulNumBuffers))
      return Fail(MCIERR_DEVICE_NOT_READY, dev.index,
                  "MCI_BUFFER: an event routine still runs; its buffer descriptors must stay valid");
    return MCIERR_SUCCESS;
  }
  return mixer->Allocate(p->ulNumBuffers, p->ulBufferSize, list);
}

// ControlsFor: the ALSA controls of the device (dev.m held): the PCM's own
// control device, else its card's; null for the simulated device and where
// none opens. Opened again when the mixer's card changes.
CardControls* ControlsFor(Device& dev) {
  if (dev.choice.simulated) return nullptr;
  int card = dev.mixer ? dev.mixer->Card() : -1;
  // Each card number is tried once: a failed attempt is remembered too, so later commands do not
  // open the controls again in vain. Before the first setup the card is -1 and only the PCM's own
  // control device can serve; a setup that brings a real number leads to a new attempt.
  if (!dev.cardTried || dev.cardNumber != card) {
    dev.cardTried = true;
    dev.cardNumber = card;
    dev.card.reset(new CardControls);
    if (!dev.card->Open(dev.choice.alsaName, card)) dev.card.reset();
  }
  return dev.card.get();
}

// A source that cannot be selected is no error: the command succeeds, ulReturn tells the outcome,
// and a line on stderr names the source. Connector types without a capture source of their own
// skip the controls and give 0 without that line.
ULONG Connector(Device& dev, ULONG flags, PMCI_CONNECTOR_PARMS p) {
  if (ULONG rc = CheckFlags(flags, MCI_ENABLE_CONNECTOR | MCI_CONNECTOR_TYPE | MCI_CONNECTOR_INDEX, dev.index,
                            "MCI_CONNECTOR"))
    return rc;
  if (!(flags & MCI_ENABLE_CONNECTOR) || !(flags & MCI_CONNECTOR_TYPE))
    return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_CONNECTOR: give MCI_ENABLE_CONNECTOR with MCI_CONNECTOR_TYPE");
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_CONNECTOR: no parameter block");
  if (p->ulConnectorType < MCI_MIDI_STREAM_CONNECTOR || p->ulConnectorType > MCI_NULL_CONNECTOR)
    return Fail(MCIERR_INVALID_CONNECTOR_TYPE, dev.index,
                "MCI_CONNECTOR: connector type " + std::to_string(p->ulConnectorType) + " outside 1..21");
  const char* name = ConnectorName(p->ulConnectorType);
  bool selected = false;
  if (name) {
    std::lock_guard<std::mutex> lock(dev.m);
    CardControls* controls = ControlsFor(dev);
    selected = controls && controls->SelectCapture(name);
  }
  TraceEvent(dev.id, "connector type=%lu selected=%s", static_cast<unsigned long>(p->ulConnectorType),
             selected ? name : "none");
  if (name && !selected) {
    std::fprintf(stderr, "sonilo: audio device \"%s\" cannot select the capture source \"%s\"; it records from its current source\n",
                 dev.choice.text.c_str(), name);
    std::fflush(stderr);
  }
  // 1: the source was selected; 0: the device has no such source (or no
  // controls at all) and records from what it has.
  p->ulReturn = selected ? 1 : 0;
  return MCIERR_SUCCESS;
}

// ----------------------------------------------------- volumes, status
ULONG Set(Device& dev, ULONG flags, PMCI_SET_PARMS p) {
  if (ULONG rc = CheckFlags(flags, MCI_SET_AUDIO | MCI_SET_VOLUME | MCI_AMP_SET_GAIN, dev.index, "MCI_SET")) return rc;
  bool volume = (flags & MCI_SET_VOLUME) != 0;
  bool gain = (flags & MCI_AMP_SET_GAIN) != 0;
  // volume == gain holds when both flags are given and when neither is, so one test refuses both
  // cases.
  if (!(flags & MCI_SET_AUDIO) || volume == gain)
    return Fail(MCIERR_FLAGS_NOT_COMPATIBLE, dev.index, "MCI_SET: give MCI_SET_AUDIO with either MCI_SET_VOLUME or "
                                                        "MCI_AMP_SET_GAIN");
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_SET: no parameter block");
  if (p->ulAudio != MCI_SET_AUDIO_ALL)
    return Fail(MCIERR_OUTOFRANGE, dev.index, "MCI_SET: only all channels (ulAudio 0) can be set");
  if (p->ulLevel > 100)
    return Fail(MCIERR_OUTOFRANGE, dev.index, std::string(volume ? "volume " : "gain ") + std::to_string(p->ulLevel) +
                                                  " is outside 0..100");
  std::lock_guard<std::mutex> lock(dev.m);
  (volume ? dev.volume : dev.gain) = p->ulLevel;
  // The volume belongs to playing and the gain to recording, so the level reaches a running mixer
  // only when its direction matches. A volume set while recording is just stored and applies from
  // the next setup for playing.
  if (dev.mixer && dev.mixer->Play() == volume) dev.mixer->SetVolume(p->ulLevel);
  return MCIERR_SUCCESS;
}

ULONG Status(Device& dev, ULONG flags, PMCI_STATUS_PARMS p) {
  if (ULONG rc = CheckFlags(flags, MCI_STATUS_ITEM, dev.index, "MCI_STATUS")) return rc;
  if (!(flags & MCI_STATUS_ITEM)) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_STATUS: give MCI_STATUS_ITEM");
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_STATUS: no parameter block");
  std::lock_guard<std::mutex> lock(dev.m);
  if (p->ulItem == MCI_STATUS_VOLUME) {
    // The same level stands in the low and the high 16 bits: 75 is returned as 0x004B004B. It is
    // the level last set, not one read from the device.
    p->ulReturn = dev.volume | (dev.volume << 16);
  } else if (p->ulItem == MCI_AMP_STATUS_GAIN) {
    p->ulReturn = dev.gain;
  } else if (p->ulItem == MCI_STATUS_POSITION) {
    // Recording and a device without a mixer both report position 0.
    p->ulReturn = dev.mixer && dev.mixer->Play() ? dev.mixer->HeardFrames() : 0;
  } else {
    return Fail(MCIERR_INVALID_ITEM_FLAG, dev.index, "MCI_STATUS: item " + Hex(p->ulItem) +
                                                         " is not supported (1 position, 8 volume, 0x1004 gain)");
  }
  return MCIERR_SUCCESS;
}

// CardFor: the controls that serve the master volume, or null.
CardControls* CardFor(Device& dev) {
  CardControls* controls = ControlsFor(dev);
  // Controls can be open without a master element; they still serve Connector, so only the master
  // volume is refused.
  return controls && controls->HasMaster() ? controls : nullptr;
}

ULONG MasterAudio(Device& dev, ULONG flags, PMCI_MASTERAUDIO_PARMS p) {
  if (ULONG rc = CheckFlags(flags, MCI_MASTERVOL | MCI_QUERYCURRENTSETTING, dev.index, "MCI_MASTERAUDIO")) return rc;
  if (!(flags & MCI_MASTERVOL))
    return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_MASTERAUDIO: give MCI_MASTERVOL");
  if (!p) return Fail(MCIERR_MISSING_PARAMETER, dev.index, "MCI_MASTERAUDIO: no parameter block");
  // The range counts for setting only, as a query does not use ulMasterVolume.
  if (!(flags & MCI_QUERYCURRENTSETTING) && p->ulMasterVolume > 100)
    return Fail(MCIERR_OUTOFRANGE, dev.index, "master volume " + std::to_string(p->ulMasterVolume) +
                                                  " is outside 0..100");
  // This volume is one value for all simulated devices. It is atomic because commands on different
  // devices share no lock, and this branch takes none.
  if (dev.choice.simulated) {  // the simulated device has a master volume of its own
    if (flags & MCI_QUERYCURRENTSETTING)
      p->ulReturn = g_masterVolume.load();
    else
      g_masterVolume.store(p->ulMasterVolume);
    return MCIERR_SUCCESS;
  }
  std::lock_guard<std::mutex> lock(dev.m);
  CardControls* card = CardFor(dev);
  if (!card)
    return Fail(MCIERR_UNSUPPORTED_FUNCTION, dev.index,
                "no master volume control on audio device \"" + dev.choice.alsaName + "\"");
  // Read into a local first, so ulReturn changes only when the read succeeded.
  ULONG v = 0;
  bool ok = flags & MCI_QUERYCURRENTSETTING ? card->GetMaster(&v) : card->SetMaster(p->ulMasterVolume);
  if (!ok)
    return Fail(MCIERR_HARDWARE, dev.index,
                "the master volume of audio device \"" + dev.choice.alsaName + "\" could not be " +
                    (flags & MCI_QUERYCURRENTSETTING ? "read" : "set"));
  if (flags & MCI_QUERYCURRENTSETTING) p->ulReturn = v;
  return MCIERR_SUCCESS;
}

// ----------------------------------------------------- stream control
ULONG StreamControl(Device& dev, USHORT message, ULONG flags) {
  static const char* const names[] = {"MCI_STOP", "MCI_PAUSE", "MCI_RESUME"};
  // SendCommand passes just these three messages, so whatever is neither stop nor pause is resume.
  const char* name = names[message == MCI_STOP ? 0 : message == MCI_PAUSE ? 1 : 2];
  if (ULONG rc = CheckFlags(flags, 0, dev.index, name)) return rc;
  std::shared_ptr<Mixer> mixer = MixerOf(dev);
  // Without a mixer there is no stream to control, and the command counts as done.
  if (!mixer) return MCIERR_SUCCESS;
  if (message == MCI_STOP) mixer->Stop();
  if (message == MCI_PAUSE) mixer->Pause();
  if (message == MCI_RESUME) mixer->Resume();
  return MCIERR_SUCCESS;
}

ULONG Close(std::shared_ptr<Device> dev, ULONG flags) {
  if (ULONG rc = CheckFlags(flags, 0, dev->index, "MCI_CLOSE")) return rc;
  {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    g_devices.erase(dev->id);
  }
  std::shared_ptr<Mixer> mixer;
  {
    std::lock_guard<std::mutex> lock(dev->m);
    DropMixer(*dev, &mixer);
  }
  TraceEvent(dev->id, "close");
  if (mixer) mixer->Shutdown();
  return MCIERR_SUCCESS;
}

ULONG Acquire(Device& dev, ULONG flags) {
  if (ULONG rc = CheckFlags(flags, MCI_EXCLUSIVE | MCI_EXCLUSIVE_INSTANCE | MCI_ACQUIRE_QUEUE, dev.index,
                            "MCI_ACQUIREDEVICE"))
    return rc;
  std::lock_guard<std::mutex> lock(dev.m);
  dev.acquired = true;
  return MCIERR_SUCCESS;
}

}  // namespace

ULONG SendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2, USHORT) {
  // Comes before the look-up because no device exists yet; usDeviceID is ignored here, and the new
  // id is returned in the parameter block.
  if (usMessage == MCI_OPEN) return Open(ulParam1, static_cast<PMCI_OPEN_PARMS>(pParam2));
  std::shared_ptr<Device> dev = FindDevice(usDeviceID);
  if (!dev) {
    return Fail(MCIERR_INVALID_DEVICE_ID, kNoDevice, "");
  }
  // The message alone decides which structure pParam2 is cast to, so a caller must pair the two
  // correctly. The handlers check for null themselves, since some modes, such as DEINIT, take no
  // block.
  switch (usMessage) {
    case MCI_CLOSE: return Close(dev, ulParam1);
    case MCI_ACQUIREDEVICE: return Acquire(*dev, ulParam1);
    case MCI_MIXSETUP: return MixSetup(*dev, ulParam1, static_cast<PMCI_MIXSETUP_PARMS>(pParam2));
    case MCI_BUFFER: return Buffer(*dev, ulParam1, static_cast<PMCI_BUFFER_PARMS>(pParam2));
    case MCI_CONNECTOR: return Connector(*dev, ulParam1, static_cast<PMCI_CONNECTOR_PARMS>(pParam2));
    case MCI_STOP:
    case MCI_PAUSE:
    case MCI_RESUME: return StreamControl(*dev, usMessage, ulParam1);
    case MCI_SET: return Set(*dev, ulParam1, static_cast<PMCI_SET_PARMS>(pParam2));
    case MCI_STATUS: return Status(*dev, ulParam1, static_cast<PMCI_STATUS_PARMS>(pParam2));
    case MCI_MASTERAUDIO: return MasterAudio(*dev, ulParam1, static_cast<PMCI_MASTERAUDIO_PARMS>(pParam2));
    default:
      return Fail(MCIERR_UNRECOGNIZED_COMMAND, dev->index,
                  "message " + std::to_string(usMessage) + " is not supported by the amplifier-mixer");
  }
}

}  // namespace mmpm
