// The devices opened through the media control interface and the commands
// they accept.
//
// Lock order: g_devices' mutex -> Device::m -> { the mix-handle table's
// mutex, a Mixer's locks }; the error-text, trace and ALSA-message locks are
// leaves. No lock of this file is held while a mixer thread is waited for.
#pragma once

#include "os2mci.h"

namespace mmpm {

// SendCommand: the implementation of mciSendCommand.
ULONG SendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2, USHORT usUserParm);

}  // namespace mmpm
