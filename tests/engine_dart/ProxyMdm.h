// The test module ProxyMdm: passes every media command on to the real MDM
// and logs it, so that tests can see exactly which commands the device
// wrapper sent.
#pragma once

#include "os2mci.h"

struct ProxyCall {
  USHORT usDeviceID;
  USHORT usMessage;
  ULONG ulFlags;
  ULONG ulValue;   // MCI_OPEN: device type word; MCI_CONNECTOR: type; MCI_SET:
                   // level; MCI_STATUS: item; MCI_MASTERAUDIO: volume given
  ULONG ulResult;  // what the real MDM answered
};

// Exported by the module besides the entry points (looked up by name).
typedef ULONG (*PFNPROXYLOG)(ProxyCall* aCalls, ULONG cMax);  // copies, returns the count
typedef void (*PFNPROXYCLEAR)();
