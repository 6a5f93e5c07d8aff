// ProxyMdm: mciSendCommand and mciGetErrorString of the real MDM, with a log
// of every command, and the wrapper's event routines called through it.
#include "ProxyMdm.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "os2cp.h"

#define PROXY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards g_calls alone. It is not held while the real MDM runs, so a command that blocks there
// does not keep other threads from the log.
std::mutex g_lock;
std::vector<ProxyCall> g_calls;
PFNMCISENDCOMMAND g_pfnSend = nullptr;
PFNMCIGETERRORSTRING g_pfnError = nullptr;

template <typename T>
T Find(HMODULE h, const char* name) {
  PFN pfn = nullptr;
  if (DosQueryProcAddr(h, 0, name, &pfn) != NO_ERROR) return nullptr;
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(pfn));
}

void LoadReal() {
  // The load is tried once per process. If it fails, both pointers stay null and the two entry
  // points answer MCIERR_INTERNAL from then on.
  static std::once_flag once;
  std::call_once(once, [] {
    char fail[100] = "";
    HMODULE h = 0;
    if (DosLoadModule(fail, sizeof fail, "MDM", &h) != NO_ERROR) return;
    g_pfnSend = Find<PFNMCISENDCOMMAND>(h, "mciSendCommand");
    g_pfnError = Find<PFNMCIGETERRORSTRING>(h, "mciGetErrorString");
  });
}

// The wrapper's routines for playing and recording, called by the mixer
// through Held.
std::atomic<PMIXEREVENT> g_pfnPlayEvent{nullptr};
std::atomic<PMIXEREVENT> g_pfnRecordEvent{nullptr};
std::atomic<ULONG> g_msHoldNext{0};
std::atomic<ULONG> g_cHeldBegun{0};
std::atomic<ULONG> g_cHeldReturned{0};

LONG Held(PMIXEREVENT pfn, ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  // The exchange takes the wait and resets it in one step, so when several threads deliver events
  // at once, just one of them is held.
  ULONG ms = g_msHoldNext.exchange(0);
  if (ms == 0) return pfn(ulStatus, pBuffer, ulFlags);
  // Counted before the sleep, while the other counter rises after the routine came back; begun 1
  // and returned 0 means that the event is still waiting or running.
  ++g_cHeldBegun;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  LONG l = pfn(ulStatus, pBuffer, ulFlags);
  ++g_cHeldReturned;
  return l;
}
LONG PlayEvent(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  return Held(g_pfnPlayEvent.load(), ulStatus, pBuffer, ulFlags);
}
LONG RecordEvent(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  return Held(g_pfnRecordEvent.load(), ulStatus, pBuffer, ulFlags);
}

// Picks the one parameter worth logging for a message; a null block or an unlisted message gives
// 0. For MCI_OPEN the pointer field itself is narrowed to a number, and the text it might point to
// is not read.
ULONG ValueOf(USHORT usMessage, PVOID p) {
  if (!p) return 0;
  switch (usMessage) {
    case MCI_OPEN:
      return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(static_cast<PMCI_OPEN_PARMS>(p)->pszDeviceType));
    case MCI_CONNECTOR: return static_cast<PMCI_CONNECTOR_PARMS>(p)->ulConnectorType;
    case MCI_SET: return static_cast<PMCI_SET_PARMS>(p)->ulLevel;
    case MCI_STATUS: return static_cast<PMCI_STATUS_PARMS>(p)->ulItem;
    case MCI_MASTERAUDIO: return static_cast<PMCI_MASTERAUDIO_PARMS>(p)->ulMasterVolume;
    case MCI_BUFFER: return static_cast<PMCI_BUFFER_PARMS>(p)->ulNumBuffers;
    default: return 0;
  }
}

}  // namespace

PROXY_EXPORT ULONG mciSendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2,
                                  USHORT usUserParm) {
  LoadReal();
  // Read before the command is passed on, so the log has what the caller gave even if the block is
  // changed during the call.
  ULONG value = ValueOf(usMessage, pParam2);
  // The mixer is set up with the proxy's routine; the caller's block keeps
  // its own.
  auto* pSetup = usMessage == MCI_MIXSETUP ? static_cast<PMCI_MIXSETUP_PARMS>(pParam2) : nullptr;
  PMIXEREVENT pfnOwn = pSetup ? pSetup->pmixEvent : nullptr;
  if (pfnOwn) {
    // Any mode other than MCI_PLAY_MODE counts as recording. The routine is stored before the
    // command goes out, so an event that arrives during the setup already finds its target.
    const bool fPlay = pSetup->ulFormatMode == MCI_PLAY_MODE;
    (fPlay ? g_pfnPlayEvent : g_pfnRecordEvent).store(pfnOwn);
    pSetup->pmixEvent = fPlay ? PlayEvent : RecordEvent;
  }
  ULONG rc = g_pfnSend ? g_pfnSend(usDeviceID, usMessage, ulParam1, pParam2, usUserParm) : MCIERR_INTERNAL;
  if (pfnOwn) pSetup->pmixEvent = pfnOwn;
  // Entries are added after the answer is known, so with several threads the log is in order of
  // completion.
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.push_back(ProxyCall{usDeviceID, usMessage, ulParam1, value, rc});
  return rc;
}

PROXY_EXPORT ULONG mciGetErrorString(ULONG ulError, PSZ pszBuffer, USHORT usLength) {
  LoadReal();
  return g_pfnError ? g_pfnError(ulError, pszBuffer, usLength) : MCIERR_INTERNAL;
}

PROXY_EXPORT ULONG ProxyMdmLog(ProxyCall* aCalls, ULONG cMax) {
  std::lock_guard<std::mutex> lock(g_lock);
  ULONG n = 0;
  // Copies the oldest entries up to cMax but returns the full count: with 5 logged and cMax 3,
  // three are copied and 5 comes back.
  for (; n < cMax && n < g_calls.size(); ++n) aCalls[n] = g_calls[n];
  return static_cast<ULONG>(g_calls.size());
}

PROXY_EXPORT void ProxyMdmClear() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_calls.clear();
}

// A second call before the next event replaces the wait, and 0 cancels it.
PROXY_EXPORT void ProxyMdmHoldEvent(ULONG ms) { g_msHoldNext = ms; }

PROXY_EXPORT void ProxyMdmHeldEvents(ULONG* pcBegun, ULONG* pcReturned) {
  *pcBegun = g_cHeldBegun.load();
  *pcReturned = g_cHeldReturned.load();
}
