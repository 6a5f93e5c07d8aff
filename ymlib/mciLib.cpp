// The multimedia library loader and the media-control stubs. The module
// handles and entry-point addresses are written once on the main thread
// before other threads start, and only read afterwards.
#include "mciLib.h"

#include <cstring>

#include "Trap.h"

namespace {

// Loads two multimedia modules at run time and forwards media-control calls to them, so the
// program can start without either. MciLibLoadModules stores the handles and fills one pointer per
// entry point; each stub calls through its pointer or returns YM_MCI_NOT_LOADED when it is null.
// mciGetErrorString turns that code into a text about what is missing. MciLibUnload resets
// everything. The shared state has no lock, so loading and unloading must not overlap with stub
// calls.
HMODULE hmodMciApi = 0;
HMODULE hmodMdm = 0;

PFNMCIPLAYFILE pfnPlayFile = nullptr;
PFNMCIRECORDAUDIOFILE pfnRecordAudioFile = nullptr;
PFNMCIDELETEGROUP pfnDeleteGroup = nullptr;
PFNMCISENDCOMMAND pfnSendCommand = nullptr;
PFNMCISENDSTRING pfnSendString = nullptr;
PFNMCISETSYSVALUE pfnSetSysValue = nullptr;
// The one entry point that is looked for in both modules; the MDM module's version wins.
PFNMCIPLAYRESOURCE pfnPlayResource = nullptr;
PFNMCIQUERYDEFAULTCONNECTIONS pfnQueryDefaultConnections = nullptr;
PFNMCIQUERYSYSVALUE pfnQuerySysValue = nullptr;
PFNMCIQUERYCONNECTIONS pfnQueryConnections = nullptr;
PFNMCIGETDEVICEID pfnGetDeviceID = nullptr;
PFNMCIDEFAULTCONNECTION pfnDefaultConnection = nullptr;
PFNMCICONNECTION pfnConnection = nullptr;
PFNMCIGETERRORSTRING pfnGetErrorString = nullptr;
PFNMCIMAKEGROUP pfnMakeGroup = nullptr;

// Looks up pszName in hmod into *ppfn; a name not found leaves it null.
template <typename T>
void Find(HMODULE hmod, PCSZ pszName, T* ppfn) {
  YM_GUARD("Find");
  // The target's type decides the cast, so the compiler cannot notice a name paired with the wrong
  // pointer. On failure *ppfn keeps its former value, which is null only if nothing was found
  // earlier.
  PFN pfn = nullptr;
  if (hmod && DosQueryProcAddr(hmod, 0, pszName, &pfn) == NO_ERROR && pfn)
    *ppfn = reinterpret_cast<T>(reinterpret_cast<void (*)()>(pfn));  // via the generic type
}

// The MDM entry points, in the order of the module's table.
void FindMdmEntries() {
  // Reads both module handles, so they have to be stored before this is called.
  YM_GUARD("FindMdmEntries");
  Find(hmodMdm, "mciDeleteGroup", &pfnDeleteGroup);
  Find(hmodMdm, "mciSendCommand", &pfnSendCommand);
  Find(hmodMdm, "mciSendString", &pfnSendString);
  Find(hmodMdm, "mciSetSysValue", &pfnSetSysValue);
  Find(hmodMdm, "mciPlayResource", &pfnPlayResource);
  // Tried only when the MDM module lacks the name, so its own version is not overwritten.
  if (!pfnPlayResource) Find(hmodMciApi, "mciPlayResource", &pfnPlayResource);
  Find(hmodMdm, "mciQueryDefaultConnections", &pfnQueryDefaultConnections);
  Find(hmodMdm, "mciQuerySysValue", &pfnQuerySysValue);
  Find(hmodMdm, "mciQueryConnections", &pfnQueryConnections);
  Find(hmodMdm, "mciGetDeviceID", &pfnGetDeviceID);
  Find(hmodMdm, "mciDefaultConnection", &pfnDefaultConnection);
  Find(hmodMdm, "mciConnection", &pfnConnection);
  Find(hmodMdm, "mciGetErrorString", &pfnGetErrorString);
  Find(hmodMdm, "mciMakeGroup", &pfnMakeGroup);
}

// Each entry-point pointer needs its line here. One left out would still hold an address inside a
// freed module after MciLibUnload, and its stub would call it.
void ForgetEntries() {
  YM_GUARD("ForgetEntries");
  pfnPlayFile = nullptr;
  pfnRecordAudioFile = nullptr;
  pfnDeleteGroup = nullptr;
  pfnSendCommand = nullptr;
  pfnSendString = nullptr;
  pfnSetSysValue = nullptr;
  pfnPlayResource = nullptr;
  pfnQueryDefaultConnections = nullptr;
  pfnQuerySysValue = nullptr;
  pfnQueryConnections = nullptr;
  pfnGetDeviceID = nullptr;
  pfnDefaultConnection = nullptr;
  pfnConnection = nullptr;
  pfnGetErrorString = nullptr;
  pfnMakeGroup = nullptr;
}

// What is missing when a stub returned -1.
PCSZ MissingText() {
  YM_GUARD("MissingText");
  // Tested in loading order: the second module is loaded only after the first, so the first
  // missing handle is the cause. The texts describe the state at the time of asking, not at the
  // failed call, and name the standard modules even if MciLibLoadModules was given other names.
  if (!hmodMciApi) return "MCIAPI.DLL ist nicht geladen";
  if (!hmodMdm) return "MDM.DLL ist nicht geladen";
  return "Funktion ist nicht geladen";
}

// The result of a stub without its entry point, in the entry point's type.
template <typename T>
T NotLoaded() {
  // In a USHORT only the low 16 bits of the code remain: -1 comes back from mciGetDeviceID as
  // 65535, which differs from the 32-bit code once widened.
  return static_cast<T>(YM_MCI_NOT_LOADED);
}

}  // namespace

HMODULE MciLibLoadModules(PCSZ pszMciApiName, PCSZ pszMdmName) {
  YM_GUARD("MciLibLoadModules");
  CHAR szFailName[100] = "";
  HMODULE hmod = 0;
  // Leaves before any shared variable is changed. This is the only failure that the caller sees as
  // 0.
  if (DosLoadModule(szFailName, sizeof szFailName, pszMciApiName, &hmod) != NO_ERROR) return 0;
  // Stored before the second load, because FindMdmEntries falls back on this handle for
  // mciPlayResource.
  hmodMciApi = hmod;
  Find(hmodMciApi, "mciPlayFile", &pfnPlayFile);
  Find(hmodMciApi, "mciRecordAudioFile", &pfnRecordAudioFile);
  hmod = 0;
  // A missing second module is not an error for the caller: playing and recording files need just
  // the first one, and the stubs without a pointer report their own absence.
  if (DosLoadModule(szFailName, sizeof szFailName, pszMdmName, &hmod) == NO_ERROR) {
    hmodMdm = hmod;
    FindMdmEntries();
  } else if (!pfnPlayResource) {
    // Without the second module, mciPlayResource can still come from the first.
    Find(hmodMciApi, "mciPlayResource", &pfnPlayResource);
  }
  return hmodMciApi;
}

HMODULE MciLibLoad() {
  YM_GUARD("MciLibLoad");
  return MciLibLoadModules("MCIAPI", "MDM");
}

void MciLibUnload() {
  YM_GUARD("MciLibUnload");
  // The pointers go first, so that none refers to a module already freed. After this the stubs
  // answer YM_MCI_NOT_LOADED again.
  ForgetEntries();
  if (hmodMdm) DosFreeModule(hmodMdm);
  if (hmodMciApi) DosFreeModule(hmodMciApi);
  // Zero handles make a second unload do nothing and let MissingText report the first module as
  // not loaded.
  hmodMdm = 0;
  hmodMciApi = 0;
}

// ------------------------------------------------------------- the stubs

ULONG mciPlayFile(HWND hwndOwner, PSZ pszFile, ULONG ulFlags, PSZ pszTitle, HWND hwndViewport) {
  YM_GUARD("mciPlayFile");
  // The pattern of the stubs: without a pointer return the code, otherwise pass the arguments and
  // the result through unchanged.
  if (!pfnPlayFile) return NotLoaded<ULONG>();
  return pfnPlayFile(hwndOwner, pszFile, ulFlags, pszTitle, hwndViewport);
}

ULONG mciRecordAudioFile(HWND hwndOwner, PSZ pszFile, PSZ pszTitle, ULONG ulFlags) {
  YM_GUARD("mciRecordAudioFile");
  if (!pfnRecordAudioFile) return NotLoaded<ULONG>();
  return pfnRecordAudioFile(hwndOwner, pszFile, pszTitle, ulFlags);
}

ULONG mciDeleteGroup(USHORT usGroupID) {
  YM_GUARD("mciDeleteGroup");
  if (!pfnDeleteGroup) return NotLoaded<ULONG>();
  return pfnDeleteGroup(usGroupID);
}

ULONG mciSendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2,
                     USHORT usUserParm) {
  YM_GUARD("mciSendCommand");
  if (!pfnSendCommand) return NotLoaded<ULONG>();
  return pfnSendCommand(usDeviceID, usMessage, ulParam1, pParam2, usUserParm);
}

ULONG mciSendString(PSZ pszCommand, PSZ pszReturn, USHORT usReturnLength, HWND hwndCallback,
                    USHORT usUserParm) {
  YM_GUARD("mciSendString");
  if (!pfnSendString) return NotLoaded<ULONG>();
  return pfnSendString(pszCommand, pszReturn, usReturnLength, hwndCallback, usUserParm);
}

BOOL mciSetSysValue(USHORT iSysValue, PVOID pValue) {
  YM_GUARD("mciSetSysValue");
  if (!pfnSetSysValue) return NotLoaded<BOOL>();
  return pfnSetSysValue(iSysValue, pValue);
}

ULONG mciPlayResource(HWND hwndOwner, HMODULE hmod, ULONG resType, ULONG idRes, ULONG ulFlags,
                      PSZ pszTitle, HWND hwndViewport) {
  YM_GUARD("mciPlayResource");
  // Null here means that neither module supplied the function.
  if (!pfnPlayResource) return NotLoaded<ULONG>();
  return pfnPlayResource(hwndOwner, hmod, resType, idRes, ulFlags, pszTitle, hwndViewport);
}

ULONG mciQueryDefaultConnections(USHORT usDeviceID, PVOID pConnections, PULONG pulConnections) {
  YM_GUARD("mciQueryDefaultConnections");
  if (!pfnQueryDefaultConnections) return NotLoaded<ULONG>();
  return pfnQueryDefaultConnections(usDeviceID, pConnections, pulConnections);
}

BOOL mciQuerySysValue(USHORT iSysValue, PVOID pValue) {
  YM_GUARD("mciQuerySysValue");
  if (!pfnQuerySysValue) return NotLoaded<BOOL>();
  return pfnQuerySysValue(iSysValue, pValue);
}

ULONG mciQueryConnections(USHORT usDeviceID, PVOID pConnections, PULONG pulConnections) {
  YM_GUARD("mciQueryConnections");
  if (!pfnQueryConnections) return NotLoaded<ULONG>();
  return pfnQueryConnections(usDeviceID, pConnections, pulConnections);
}

USHORT mciGetDeviceID(PSZ pszName) {
  YM_GUARD("mciGetDeviceID");
  if (!pfnGetDeviceID) return NotLoaded<USHORT>();
  return pfnGetDeviceID(pszName);
}

ULONG mciDefaultConnection(PSZ pszDevice, ULONG ulFlags, PSZ pszToDevice, PVOID pConnectType,
                           ULONG ulParm) {
  YM_GUARD("mciDefaultConnection");
  if (!pfnDefaultConnection) return NotLoaded<ULONG>();
  return pfnDefaultConnection(pszDevice, ulFlags, pszToDevice, pConnectType, ulParm);
}

ULONG mciConnection(USHORT usDeviceID, ULONG ulFlags, USHORT usToDeviceID, PVOID pConnectType,
                    ULONG ulParm) {
  YM_GUARD("mciConnection");
  if (!pfnConnection) return NotLoaded<ULONG>();
  return pfnConnection(usDeviceID, ulFlags, usToDeviceID, pConnectType, ulParm);
}

ULONG mciMakeGroup(PUSHORT pusDeviceGroupID, USHORT usDeviceCount, PUSHORT ausDeviceList,
                   ULONG ulFlags, ULONG ulMMTime) {
  YM_GUARD("mciMakeGroup");
  if (!pfnMakeGroup) return NotLoaded<ULONG>();
  return pfnMakeGroup(pusDeviceGroupID, usDeviceCount, ausDeviceList, ulFlags, ulMMTime);
}

// For the code of a missing entry point the text says what is missing, cut
// to usLength bytes: the rest of the length is zero-filled, and no
// terminator is added when the text fills it.
ULONG mciGetErrorString(ULONG ulError, PSZ pszBuffer, USHORT usLength) {
  YM_GUARD("mciGetErrorString");
  // Answered before the pointer test, since the text is needed above all when the modules, and
  // with them pfnGetErrorString, are absent.
  if (ulError == YM_MCI_NOT_LOADED) {
    // A null buffer is refused only if a length is given; null with length 0 succeeds and writes
    // nothing.
    if (!pszBuffer && usLength) return MCIERR_MISSING_PARAMETER;
    // With usLength 10 the buffer holds exactly "MCIAPI.DLL" and no terminator. With 40, the 25
    // characters of the MDM text are followed by 15 zero bytes.
    if (usLength) std::strncpy(pszBuffer, MissingText(), usLength);
    return 0;
  }
  // Any other error code cannot be translated without the entry point. The buffer stays untouched,
  // and a further call with the returned code gives the reason.
  if (!pfnGetErrorString) return YM_MCI_NOT_LOADED;
  return pfnGetErrorString(ulError, pszBuffer, usLength);
}
