// CDart: construction, destruction, the default virtual operations and the
// sending of commands.
#include "Dart.h"


#include <cstring>

#include "Mem.h"
#include "Trap.h"

// The device starts closed and empty, and the mutex made here is what later serialises mixer
// callbacks with Start, Pause and Close. Losing the device or reaching the end of the data goes
// through virtual calls that by default end in Close. Commands pass through wrappers that differ
// in how a failure is told: a labelled text, a one-line text naming the device, or the bare
// result.
CDart::CDart(ULONG fNoDevice)
    : fNoCommands(fNoDevice),
      pMixBuffers(nullptr),
      MixSetupParms(),
      BufferParms(),
      WaveExt(),
      tidCallback(0),
      tidClosedBy(0),
      ulBufferCount(0),
      ulCurrentBuffer(0),
      usDeviceID(0),
      fStarted(0),
      fPlay(0),
      hmtxDart(0),
      cPauseThreads(0),
      cCallbacks(0),
      cClosing(0),
      cXruns(0),
      ulLostFrames(0) {
  YM_GUARD("CDart::CDart");
  APIRET rc = DosCreateMutexSem(nullptr, &hmtxDart, 0, FALSE);
  if (rc != NO_ERROR) throw CString("CDart:\nError %lu: no mutex semaphore for the audio device\n", rc);
}

CDart::~CDart() noexcept(false) {
  YM_GUARD("CDart::~CDart");
  Close();
  // A pause thread started from a callback may still be on its way.
  for (ULONG ul = 0; cPauseThreads.load() && ul < YM_DART_CLOSE_TIMEOUT / 10; ++ul) DosSleep(10);
  // Event routines count themselves in before they lock hmtxDart, so the mutex may go only after
  // this wait.
  WaitForCallbacks();
  DosCloseMutexSem(hmtxDart);
  hmtxDart = 0;
}

void CDart::WaitForCallbacks() {
  YM_GUARD("CDart::WaitForCallbacks");
  // Bounded: after 10000 sleeps of 1 ms it returns even if a routine is still counted.
  for (ULONG ul = 0; cCallbacks.load() && ul < YM_DART_CLOSE_TIMEOUT; ++ul) DosSleep(1);
}

void CDart::EndOfStream() {
  YM_GUARD("CDart::EndOfStream");
  Close();
}

void CDart::DeviceLost(PCSZ) {
  YM_GUARD("CDart::DeviceLost");
  EndOfStream();
}

void CDart::DeviceLostBy(ULONG ulReason) {
  YM_GUARD("CDart::DeviceLostBy");
  // The reason names the device and gives the system's own words: the text
  // is asked for again in a larger buffer until it fits whole.
  CMem text;
  // The sizes run 260, 520 and so on to 33280, then 65535, the most that the USHORT length can
  // carry.
  for (ULONG cb = YM_DART_ERROR_TEXT_SIZE;; cb = cb * 2 > 0xFFFF ? 0xFFFF : cb * 2) {
    PCHAR psz = static_cast<PCHAR>(text.SetLength(cb + 1));
    psz[0] = 0;
    mciGetErrorString(ulReason, psz, static_cast<USHORT>(cb));
    psz[cb] = 0;
    // A text that fills the buffer may have been cut: at 260, 258 characters are accepted, but 259
    // cause another round.
    if (std::strlen(psz) + 1 < cb || cb == 0xFFFF) break;
  }
  DeviceLost(reinterpret_cast<PCSZ>(text.Data()));
}

void CDart::ConnectHandler() { YM_GUARD("CDart::ConnectHandler"); }

ULONG CDart::WriteHandler(PVOID, ULONG) {
  YM_GUARD("CDart::WriteHandler");
  return 0;
}

ULONG CDart::ReadHandler(PVOID, ULONG) {
  YM_GUARD("CDart::ReadHandler");
  // For Refill, 0 means no more data: it queues an end-of-stream buffer, or holds the stream when
  // fHoldAtEnd is set.
  return 0;
}

void CDart::StreamStarts() { YM_GUARD("CDart::StreamStarts"); }

void CDart::StreamHeld() { YM_GUARD("CDart::StreamHeld"); }

void CDart::ThrowMciError(PCSZ pszLabel, ULONG ulResult) {
  YM_GUARD("CDart::ThrowMciError");
  CHAR szText[YM_DART_ERROR_TEXT_SIZE + 1] = "";
  mciGetErrorString(ulResult, szText, YM_DART_ERROR_TEXT_SIZE);
  szText[YM_DART_ERROR_TEXT_SIZE] = 0;  // the text may fill the whole length
  throw CString("%s:\nError %lu: %s\n", pszLabel, ulResult, static_cast<PCSZ>(szText));
}

void CDart::SendCommand(USHORT usDevice, USHORT usMessage, ULONG ulFlags, PVOID pParms,
                        USHORT usUserParm, PCSZ pszLabel) {
  YM_GUARD("CDart::SendCommand");
  if (fNoCommands) return;
  ULONG ulResult = mciSendCommand(usDevice, usMessage, ulFlags, pParms, usUserParm);
  // Only the low word decides: 0x00010000 passes as success, while a failure is thrown with all 32
  // bits.
  if ((ulResult & 0xFFFF) == 0) return;
  ThrowMciError(pszLabel, ulResult);
}

void CDart::ThrowDeviceError(ULONG ulResult) const {
  YM_GUARD("CDart::ThrowDeviceError");
  CHAR szText[YM_DART_ERROR_TEXT_SIZE + 1] = "";
  mciGetErrorString(ulResult, szText, YM_DART_ERROR_TEXT_SIZE);
  szText[YM_DART_ERROR_TEXT_SIZE] = 0;
  // Line breaks become spaces, so that the message stays on one line.
  for (PCHAR pch = szText; *pch; ++pch)
    if (*pch == '\n' || *pch == '\r') *pch = ' ';
  throw CString("audio device \"%s\" does not open: %s (sonilo --list-devices lists the devices)",
                pszDeviceName, static_cast<PCSZ>(szText));
}

void CDart::SendOpenCommand(USHORT usDevice, USHORT usMessage, ULONG ulFlags, PVOID pParms,
                            PCSZ pszLabel) {
  YM_GUARD("CDart::SendOpenCommand");
  // Without commands SendCommand returns at once, so a named device raises no error either.
  if (!pszDeviceName || fNoCommands) {
    SendCommand(usDevice, usMessage, ulFlags, pParms, 0, pszLabel);
    return;
  }
  const ULONG ulResult = mciSendCommand(usDevice, usMessage, ulFlags, pParms, 0);
  if ((ulResult & 0xFFFF) != 0) ThrowDeviceError(ulResult);
}

ULONG CDart::SendDirect(USHORT usDevice, USHORT usMessage, ULONG ulFlags, PVOID pParms) const {
  YM_GUARD("CDart::SendDirect");
  // 0 reads as success to a caller that checks the result.
  if (fNoCommands) return 0;
  return mciSendCommand(usDevice, usMessage, ulFlags, pParms, 0);
}
