// Volume, recording gain and the system master volume.
#include "Dart.h"
#include "Trap.h"

// Levels are set and queried by MCI commands on the open device. SetVolume and GetVolume both let
// fPlay choose between playback volume and recording gain, so they address the same setting for a
// given stream. The master volume pair ignores the direction and uses SendDirect, whose result
// SetMasterVolume drops.
void CDart::SetVolume(ULONG ulPercent) {
  YM_GUARD("CDart::SetVolume");
  if (!usDeviceID) return;
  MCI_SET_PARMS SetParms = {};
  SetParms.ulAudio = MCI_SET_AUDIO_ALL;
  SetParms.ulLevel = ulPercent;
  if (fPlay)
    SendCommand(usDeviceID, MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME, &SetParms, 0,
                "MCI_SET_AUDIO");
  else
    SendCommand(usDeviceID, MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_AMP_SET_GAIN, &SetParms, 0,
                "MCI_AMP_SET_GAIN");
}

ULONG CDart::GetVolume() {
  YM_GUARD("CDart::GetVolume");
  MCI_STATUS_PARMS StatusParms = {};
  StatusParms.ulItem = fPlay ? MCI_STATUS_VOLUME : MCI_AMP_STATUS_GAIN;
  SendCommand(usDeviceID, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &StatusParms, 0, "MCI_STATUS");
  // Only the low byte is kept: 0x00500050 gives 0x50, which is 80.
  return StatusParms.ulReturn & 0xFF;
}

void CDart::SetMasterVolume(ULONG ulPercent) {
  YM_GUARD("CDart::SetMasterVolume");
  MCI_MASTERAUDIO_PARMS MasterParms = {};
  MasterParms.ulMasterVolume = ulPercent;
  SendDirect(usDeviceID, MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL, &MasterParms);
}

ULONG CDart::GetMasterVolume() {
  YM_GUARD("CDart::GetMasterVolume");
  MCI_MASTERAUDIO_PARMS MasterParms = {};
  ULONG ulResult = SendDirect(usDeviceID, MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL | MCI_QUERYCURRENTSETTING,
                              &MasterParms);
  // A separate value, so that a system without a master volume is not taken for one set to 0.
  if ((ulResult & 0xFFFF) == MCIERR_UNSUPPORTED_FUNCTION) return YM_DART_NO_MASTER;
  return MasterParms.ulReturn;
}
