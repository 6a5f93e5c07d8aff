// CWav: writing sample data, with the retry in smaller pieces of whole
// frames when the disk is full.
#include "ByteSink.h"
#include "Trap.h"
#include "Wav.h"

void CWav::Advance(ULONG cb) {
  YM_GUARD("CWav::Advance");
  qwPos += cb;
  qwDataSize += cb;
}

// What the failed write took counts as written; the rest goes in pieces of
// whole frames, each refusal halving the piece, until less than one frame
// fits. Every attempt starts behind the last byte that reached the file, so
// nothing is written twice.
APIRET CWav::WriteInPieces(const BYTE* pb, ULONG cbLeft, APIRET rcFailed, PULONG pcbTotal) {
  YM_GUARD("CWav::WriteInPieces");
  const ULONG ulBlock = header.usBlockAlign ? header.usBlockAlign : 1;
  ULONG cbPiece = cbLeft;
  while (cbLeft) {
    ULONG cbTry = cbPiece / ulBlock * ulBlock;
    if (cbTry > cbLeft) cbTry = cbLeft;
    if (!cbTry) return rcFailed;
    ULONG cbDone = 0;
    const APIRET rc = file.Write(pb, cbTry, &cbDone);
    if (cbDone > cbTry) cbDone = cbTry;
    Advance(cbDone);
    pb += cbDone;
    cbLeft -= cbDone;
    *pcbTotal += cbDone;
    if (rc == NO_ERROR) continue;
    if (!IsDiskFull(rc)) return rc;
    rcFailed = rc;
    cbPiece /= 2;
    if (cbPiece < ulBlock) return rc;
  }
  return NO_ERROR;
}

APIRET CWav::Write(const void* pBuffer, ULONG cb, PULONG pcbWritten) {
  YM_GUARD("CWav::Write");
  ULONG cbTotal = 0;
  APIRET rc = NO_ERROR;
  if (file.Handle() != 0) {
    std::optional<CSem> lock;
    if (!Lock(lock)) {
      rc = ERROR_INVALID_HANDLE;
    } else {
      const BYTE* pb = static_cast<const BYTE*>(pBuffer);
      rc = file.Write(pb, cb, &cbTotal);
      if (cbTotal > cb) cbTotal = cb;
      Advance(cbTotal);
      if (IsDiskFull(rc)) rc = WriteInPieces(pb + cbTotal, cb - cbTotal, rc, &cbTotal);
    }
    // The caller reports the error; a file that takes nothing without one
    // is a write fault, so that no caller waits for progress that never comes.
    if (rc == NO_ERROR && !cbTotal && cb) rc = ERROR_WRITE_FAULT;
  }
  if (pcbWritten) *pcbWritten = cbTotal;
  return rc;
}
