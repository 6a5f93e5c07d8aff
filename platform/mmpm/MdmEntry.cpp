// The entry points of the module MDM.
#include "Export.h"
#include "MciDevice.h"
#include "MciError.h"
#include "os2mci.h"

// Device IDs, messages and flags pass through unchecked here; what SendCommand returns goes to the
// caller as it is.
MMPM_EXPORT ULONG mciSendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2,
                                 USHORT usUserParm) {
  return mmpm::SendCommand(usDeviceID, usMessage, ulParam1, pParam2, usUserParm);
}

// The return value tells how the lookup went, not which error was asked about: an unknown code
// still fills the buffer but yields MCIERR_OUTOFRANGE.
MMPM_EXPORT ULONG mciGetErrorString(ULONG ulError, PSZ pszBuffer, USHORT usLength) {
  return mmpm::ErrorString(ulError, pszBuffer, usLength);
}

// The rest of the interface: present so that every name is found, not used
// by the program.
MMPM_EXPORT ULONG mciSendString(PSZ, PSZ pszReturn, USHORT usReturnLength, HWND, USHORT) {
  // Ends the caller's buffer at once, so that code which prints it without looking at the return
  // code finds an empty string.
  if (pszReturn && usReturnLength > 0) pszReturn[0] = '\0';
  return MCIERR_UNSUPPORTED_FUNCTION;
}
// From here on the stubs leave their parameters untouched, output pointers included, so a caller
// can rely on nothing but the return value.
MMPM_EXPORT ULONG mciDeleteGroup(USHORT) { return MCIERR_UNSUPPORTED_FUNCTION; }
MMPM_EXPORT BOOL mciSetSysValue(USHORT, PVOID) { return FALSE; }
MMPM_EXPORT BOOL mciQuerySysValue(USHORT, PVOID) { return FALSE; }
MMPM_EXPORT ULONG mciPlayResource(HWND, HMODULE, ULONG, ULONG, ULONG, PSZ, HWND) {
  return MCIERR_UNSUPPORTED_FUNCTION;
}
MMPM_EXPORT ULONG mciQueryDefaultConnections(USHORT, PVOID, PULONG) { return MCIERR_UNSUPPORTED_FUNCTION; }
MMPM_EXPORT ULONG mciQueryConnections(USHORT, PVOID, PULONG) { return MCIERR_UNSUPPORTED_FUNCTION; }
MMPM_EXPORT USHORT mciGetDeviceID(PSZ) { return 0; }
MMPM_EXPORT ULONG mciDefaultConnection(PSZ, ULONG, PSZ, PVOID, ULONG) { return MCIERR_UNSUPPORTED_FUNCTION; }
MMPM_EXPORT ULONG mciConnection(USHORT, ULONG, USHORT, PVOID, ULONG) { return MCIERR_UNSUPPORTED_FUNCTION; }
MMPM_EXPORT ULONG mciMakeGroup(PUSHORT, USHORT, PUSHORT, ULONG, ULONG) { return MCIERR_UNSUPPORTED_FUNCTION; }
