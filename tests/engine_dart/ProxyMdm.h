// The test module ProxyMdm: passes every media command on to the real MDM
// and logs it, so that tests can see exactly which commands the device
// wrapper sent. It also stands between the mixer and the wrapper's event
// routines, so that a test can hold one event back on its way in (as a
// mixer thread that loses the processor just before the call would).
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
// The next event waits ms milliseconds before the wrapper's routine is
// called; the counts tell how many held events began and returned.
typedef void (*PFNPROXYHOLDEVENT)(ULONG ms);
typedef void (*PFNPROXYHELDEVENTS)(ULONG* pcBegun, ULONG* pcReturned);
