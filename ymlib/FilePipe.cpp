// CFile: standard input read as a pipe, forwards, with a history ring of the
// last bytes read for short seeks back.
#include <cstring>

#include "File.h"
#include "Malloc.h"
#include "Trap.h"

namespace {

constexpr ULONGLONG kHistory = YM_FILE_PIPE_HISTORY;

// How long a read waits for data before it looks at CancelPipe again.
constexpr ULONG kWaitSliceMs = 100;

// Bytes dropped by one read of a forward seek.
constexpr ULONG kSkipPiece = 0x10000;

}  // namespace

bool CFile::CanReach(_qword qwTarget) const {
  YM_GUARD("CFile::CanReach");
  if (!fPipe) return true;
  const ULONGLONG ullRead = qwPipeRead.Ull();
  const ULONGLONG ullOldest = ullRead > kHistory ? ullRead - kHistory : 0;
  return qwTarget.Ull() >= ullOldest && qwTarget.Ull() <= ullRead;
}

// Runs for every audio buffer: no guards here or in the helpers (a fault
// shows under CFile::Read's).
void CFile::CopyFromHistory(_qword qwFrom, PBYTE pb, ULONG cb) const {
  ULONGLONG ullFrom = qwFrom.Ull();
  while (cb) {
    const ULONG ib = static_cast<ULONG>(ullFrom % kHistory);
    const ULONG cbPiece = cb < kHistory - ib ? cb : static_cast<ULONG>(kHistory - ib);
    std::memcpy(pb, pbHistory + ib, cbPiece);
    pb += cbPiece;
    cb -= cbPiece;
    ullFrom += cbPiece;
  }
}

void CFile::KeepInHistory(const BYTE* pb, ULONG cb) {
  ULONGLONG ullAt = qwPipeRead.Ull();
  if (cb > kHistory) {  // only the last bytes stay
    pb += cb - kHistory;
    ullAt += cb - kHistory;
    cb = static_cast<ULONG>(kHistory);
  }
  while (cb) {
    const ULONG ib = static_cast<ULONG>(ullAt % kHistory);
    const ULONG cbPiece = cb < kHistory - ib ? cb : static_cast<ULONG>(kHistory - ib);
    std::memcpy(pbHistory + ib, pb, cbPiece);
    pb += cbPiece;
    cb -= cbPiece;
    ullAt += cbPiece;
  }
}

APIRET CFile::ReadPipeFresh(PBYTE pb, ULONG cb, PULONG pcbRead) {
  if (!pbHistory) pbHistory = static_cast<PBYTE>(YmMalloc(nullptr, YM_FILE_PIPE_HISTORY));
  ULONG cbDone = 0;
  APIRET rc = NO_ERROR;
  while (cbDone < cb && !fPipeEnded && !fPipeCancel) {
    rc = DosWaitRead(hFile, kWaitSliceMs);
    if (rc == ERROR_TIMEOUT) continue;
    if (rc != NO_ERROR) break;
    ULONG cbGot = 0;
    rc = DosRead(hFile, pb + cbDone, cb - cbDone, &cbGot);
    if (rc != NO_ERROR) break;
    if (!cbGot) {
      fPipeEnded = true;
      break;
    }
    KeepInHistory(pb + cbDone, cbGot);
    const ULONGLONG ullRead = qwPipeRead.Ull() + cbGot;
    qwPipeRead = _qword(ullRead);
    cbDone += cbGot;
  }
  *pcbRead = cbDone;
  return cbDone ? NO_ERROR : rc;
}

APIRET CFile::ReadPipe(PBYTE pb, ULONG cb, PULONG pcbRead) {
  const ULONGLONG ullBehind = qwPipeRead.Ull() - qwPipePos.Ull();
  const ULONG cbOld = ullBehind < cb ? static_cast<ULONG>(ullBehind) : cb;
  if (cbOld) CopyFromHistory(qwPipePos, pb, cbOld);
  ULONG cbNew = 0;
  const APIRET rc = cbOld < cb ? ReadPipeFresh(pb + cbOld, cb - cbOld, &cbNew) : NO_ERROR;
  qwPipePos = _qword(qwPipePos.Ull() + cbOld + cbNew);
  if (pcbRead) *pcbRead = cbOld + cbNew;
  return cbOld + cbNew ? NO_ERROR : rc;
}

_qword CFile::SeekPipe(_qword qwDistance, ULONG ulMethod) {
  YM_GUARD("CFile::SeekPipe");
  ULONGLONG ullTarget;
  if (ulMethod == FILE_BEGIN)
    ullTarget = qwDistance.Ull();
  else if (ulMethod == FILE_CURRENT)
    ullTarget = qwPipePos.Ull() + qwDistance.Ull();  // wraps for a move back
  else
    return qwPipePos;
  if (CanReach(_qword(ullTarget))) {
    qwPipePos = _qword(ullTarget);
    return qwPipePos;
  }
  if (ullTarget < qwPipePos.Ull()) return qwPipePos;  // before the history
  // Forwards: the bytes up to the target are read and dropped.
  qwPipePos = qwPipeRead;
  BYTE ab[kSkipPiece];
  while (qwPipeRead.Ull() < ullTarget && !fPipeEnded) {
    const ULONGLONG ullLeft = ullTarget - qwPipeRead.Ull();
    ULONG cbGot = 0;
    if (ReadPipeFresh(ab, ullLeft < kSkipPiece ? static_cast<ULONG>(ullLeft) : kSkipPiece,
                      &cbGot) != NO_ERROR || !cbGot)
      break;
  }
  qwPipePos = qwPipeRead;
  return qwPipePos;
}
