// No mciSendCommand and no mciPlayResource.
#include <cstdio>

#include "FakeCall.h"

FAKE_EXPORT ULONG mciDeleteGroup(USHORT usGroupID) {
  Record("mciDeleteGroup", usGroupID);
  // The offsets differ between the entry points, so the result alone tells which one was reached;
  // 0, 2 and 5 are not used here.
  return FAKE_MDM_RESULT + 1;
}

// The pointers are recorded as numbers and never followed, so a test may pass made-up addresses
// such as 0xA1, and pszReturn stays unwritten.
FAKE_EXPORT ULONG mciSendString(PSZ pszCommand, PSZ pszReturn, USHORT usReturnLength, HWND hwndCallback,
                                USHORT usUserParm) {
  Record("mciSendString", pszCommand, pszReturn, usReturnLength, hwndCallback, usUserParm);
  return FAKE_MDM_RESULT + 3;
}

FAKE_EXPORT BOOL mciSetSysValue(USHORT iSysValue, PVOID pValue) {
  Record("mciSetSysValue", iSysValue, pValue);
  // 0x2204 is neither TRUE nor FALSE, so a stub that reduced the result to 0 or 1 would be
  // noticed.
  return FAKE_MDM_RESULT + 4;
}

FAKE_EXPORT ULONG mciQueryDefaultConnections(USHORT usDeviceID, PVOID pConnections, PULONG pulConnections) {
  Record("mciQueryDefaultConnections", usDeviceID, pConnections, pulConnections);
  return FAKE_MDM_RESULT + 6;
}

FAKE_EXPORT BOOL mciQuerySysValue(USHORT iSysValue, PVOID pValue) {
  Record("mciQuerySysValue", iSysValue, pValue);
  return FAKE_MDM_RESULT + 7;
}

FAKE_EXPORT ULONG mciQueryConnections(USHORT usDeviceID, PVOID pConnections, PULONG pulConnections) {
  Record("mciQueryConnections", usDeviceID, pConnections, pulConnections);
  return FAKE_MDM_RESULT + 8;
}

FAKE_EXPORT USHORT mciGetDeviceID(PSZ pszName) {
  Record("mciGetDeviceID", pszName);
  // The result has only 16 bits; 0x2209 fits, so the cast loses nothing.
  return static_cast<USHORT>(FAKE_MDM_RESULT + 9);
}

FAKE_EXPORT ULONG mciDefaultConnection(PSZ pszDevice, ULONG ulFlags, PSZ pszToDevice, PVOID pConnectType,
                                       ULONG ulParm) {
  Record("mciDefaultConnection", pszDevice, ulFlags, pszToDevice, pConnectType, ulParm);
  return FAKE_MDM_RESULT + 10;
}

FAKE_EXPORT ULONG mciConnection(USHORT usDeviceID, ULONG ulFlags, USHORT usToDeviceID, PVOID pConnectType,
                                ULONG ulParm) {
  Record("mciConnection", usDeviceID, ulFlags, usToDeviceID, pConnectType, ulParm);
  return FAKE_MDM_RESULT + 11;
}

FAKE_EXPORT ULONG mciGetErrorString(ULONG ulError, PSZ pszBuffer, USHORT usLength) {
  Record("mciGetErrorString", ulError, pszBuffer, usLength);
  // The one place in this module that writes through a caller's pointer, so the buffer must be
  // real or null. snprintf cuts the text to usLength and terminates it: 5001 with 40 bytes gives
  // "fake text 5001". The return value is 0x220C whether or not text was written.
  if (pszBuffer && usLength) std::snprintf(pszBuffer, usLength, "fake text %lu", static_cast<unsigned long>(ulError));
  return FAKE_MDM_RESULT + 12;
}

// usDeviceCount is recorded but not used to read ausDeviceList, so a count of 0xFFFF with a
// made-up list address does no harm.
FAKE_EXPORT ULONG mciMakeGroup(PUSHORT pusDeviceGroupID, USHORT usDeviceCount, PUSHORT ausDeviceList, ULONG ulFlags,
                               ULONG ulMMTime) {
  Record("mciMakeGroup", pusDeviceGroupID, usDeviceCount, ausDeviceList, ulFlags, ulMMTime);
  return FAKE_MDM_RESULT + 13;
}
