// The buffer writer thread: takes the recorded data out of the ring buffer
// into the WAV file in pieces of at most 64 KiB (4096 bytes once the free
// disk space runs low, so that a disk filling up is met in small steps),
// watches the free disk space, continues in follow-on files, and ends the run
// on a write error. The file's size is counted from the bytes written; the
// free space and the writer's panel lines are looked at up to ten times a
// second and after the last piece.
#include <cstring>

#include "ByteSink.h"
#include "Clock.h"
#include "FormatQword.h"
#include "Mathe.h"
#include "NextFileName.h"
#include "Record.h"
#include "RunError.h"
#include "Trap.h"

namespace {

const ULONG PIECE_MAX = 0x10000;
const ULONG PIECE_LOW_SPACE = 4096;
// Free space below which the pieces are small.
const ULONG LOW_SPACE = 16 * PIECE_MAX;
// The writer waits for a whole piece in the ring before it writes (one
// wake-up and one file write per piece, not per recorded buffer). Into a
// file, a slow input still reaches it at the next header refresh; into
// standard output, whose reader may be listening live, within this time.
const ULONG STDOUT_READ_TIMEOUT_MS = 200;
// While recording into a file, the header's sizes are brought up to date at
// least this often, so that a recording killed outright keeps a header that
// covers nearly all of its data.
const ULONGLONG HEADER_REFRESH_US = 1000000;
// The free-space check and the ring and disk lines, at most this often.
const ULONGLONG LINES_US = 100000;

// "write error 112, disk full: Take.wav"; the code's meaning where it has a
// common one.
CString WriteErrorText(APIRET rc, PCSZ pszTarget) {
  YM_GUARD("WriteErrorText");
  PCSZ pszWhat = "";
  if (IsDiskFull(rc))
    pszWhat = ", disk full";
  else if (rc == YM_DISKFULL_REFUSED)
    pszWhat = ", the file system refused more data";  // a file size limit, a quota
  else if (rc == ERROR_BROKEN_PIPE)
    pszWhat = ", the reader has gone";
  return CString("write error %lu%s: %s", static_cast<unsigned long>(rc), pszWhat, pszTarget);
}

}  // namespace

void CRecord::BufferThread(CRecord* pRecord) {
  YM_GUARD("CRecord::BufferThread");
  if (pRecord->opt.LowPriority())
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  else
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 27, 0);
  WriterState ws;
  // The size of the file as opened: the header, or what an appended file
  // holds already, counts toward the maximum file size.
  ws.qwFileSize = pRecord->fStdout ? _qword(0) : pRecord->wav.file.QuerySize();
  ws.ullLastHeader = MonotonicMicros();
  ws.ullLastLines = 0;  // the first piece draws the lines
  ws.qwFree = qwAllOnes;
  pRecord->ringBuffer.SetBatch(PIECE_MAX);
  while (pRecord->WriteStep(ws)) {
  }
}

// The wait for a whole piece ends when the header is due, so that a refresh
// covers what was in the ring by then: a recording killed outright loses at
// most the last second. Nothing else needs an earlier wake-up: the end of
// the run (the drain's Flush) and the new-file key (WakeReader) end the wait,
// a size limit makes the piece the room left, and the drive-space line only
// changes when a piece is written.
ULONG CRecord::ReadTimeout(const WriterState& ws) const {
  YM_GUARD("CRecord::ReadTimeout");
  if (fStdout) return STDOUT_READ_TIMEOUT_MS;
  const ULONGLONG ullNow = MonotonicMicros();
  const ULONGLONG ullDue = ws.ullLastHeader + HEADER_REFRESH_US;
  if (ullNow >= ullDue) return 1;
  return static_cast<ULONG>((ullDue - ullNow + 999) / 1000);
}

bool CRecord::WriteStep(WriterState& ws) {
  YM_GUARD("CRecord::WriteStep");
  const ULONG cbFrame = ulFrameBytes ? ulFrameBytes : 1;
  const ULONG cbMax = ws.qwFree < _qword(LOW_SPACE) ? PIECE_LOW_SPACE : PIECE_MAX;
  ULONG cbPiece = 0;
  if (fStdout) {
    cbPiece = cbMax / cbFrame * cbFrame;
  } else if (!fNewFile && ws.qwFileSize < _qword(opt.ullMaxFileSize)) {
    _qword qwRoom = _qword(opt.ullMaxFileSize) - ws.qwFileSize;
    ULONG cbRoom = qwRoom < _qword(cbMax) ? qwRoom.ToUlong() : cbMax;
    cbPiece = cbRoom / cbFrame * cbFrame;  // 0: less than a frame left, the file is full
  }

  if (cbPiece == 0) {
    // A failed change ends the writer: there is no file to write to.
    if (!ChangeFile(ws.qwFileSize)) return false;
    ws.ullLastLines = 0;
  } else {
    const _qword qwDataBefore = wav.qwDataSize;
    APIRET rc = ringBuffer.Read(wav, cbPiece, ReadTimeout(ws));
    // Also what a failed or timed-out piece wrote counts toward the size.
    if (!fStdout) ws.qwFileSize += wav.qwDataSize - qwDataBefore;
    const bool fLast = fEnded && ringBuffer.ulFill == 0;
    const ULONGLONG ullNow = MonotonicMicros();
    const bool fLines = fLast || rc != NO_ERROR || ullNow - ws.ullLastLines >= LINES_US;
    if (fLines) {
      ShowRingFill();
      ws.ullLastLines = ullNow;
    }
    // The output took nothing for a while (a reader that stopped reading):
    // try again, until the drain gives up.
    if (rc == ERROR_TIMEOUT) return !fGiveUp;
    if (rc != NO_ERROR) {
      ReportRunError(WriteErrorText(rc, fStdout ? "standard output" : szOutName));
      ringBuffer.Reset();
      EndOfStream();
      return false;
    }
    if (!fStdout) {
      if (fLines && ulDrive != YM_RECORD_NO_DRIVE) ws.qwFree = CheckDiskSpace();
      if (ullNow - ws.ullLastHeader >= HEADER_REFRESH_US) {
        wav.WriteSizes();
        // On the one-second grid, so that the refreshes do not drift later.
        ws.ullLastHeader = ullNow - ws.ullLastHeader < 2 * HEADER_REFRESH_US
                               ? ws.ullLastHeader + HEADER_REFRESH_US
                               : ullNow;
      }
    }
  }
  return !(fEnded && ringBuffer.ulFill == 0) && !fGiveUp;
}

_qword CRecord::CheckDiskSpace() {
  YM_GUARD("CRecord::CheckDiskSpace");
  FSALLOCATE fsa = {};
  if (DosQueryFSInfoPath(szOutName, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR) return qwAllOnes;
  _qword qwFree = _qword(fsa.cUnitAvail) * _qword(fsa.cbSector) * _qword(fsa.cSectorUnit);
  _qword qwBytesPerSec = _qword(ulFrameBytes) * _qword(ulSamplesPerSec);
  _qword qwSecs = qwBytesPerSec ? qwFree / qwBytesPerSec : _qword(0);
  ShowDriveSpace(qwFree, qwSecs.ulHi ? 0xFFFFFFFFu : qwSecs.ulLo);
  // Once: the writer goes on emptying the ring after the run has ended.
  if (qwFree < _qword(ringBuffer.ulFill.load()) && !fEnded) {
    ReportRunError(CString("no space on disk for buffer: %s", szOutName));
    EndOfStream();
  }
  return qwFree;
}

bool CRecord::ChangeFile(_qword& qwFileSize) {
  YM_GUARD("CRecord::ChangeFile");
  qwFileSize = 0;
  fNewFile = 0;
  CHAR szName[YM_RECORD_NAME_SIZE];
  try {
    if (!NextFileName(pszFileName, opt.ulNewNameMode, &ulFileNumber, szName, sizeof szName))
      throw CString("no follow-on name for %s: the name is too long", pszFileName);
    // A name that another run takes first moves on to the next one.
    for (ULONG cTries = 0;;) {
      try {
        if (wav.NewFile(szName) != NO_ERROR)
          throw CString("file %s could not be opened", szName);
        break;
      } catch (CString&) {
        if (!NextNameAfterTaken(opt.ulNewNameMode, cTries, szName)) throw;
      }
    }
  } catch (CString& str) {
    ReportRunError(str);
    EndOfStream();
    ringBuffer.Reset();
    return false;
  }
  std::strcpy(szOutName, szName);
  ShowFileLine(PanelFile::Recording, szOutName);
  qwFileSize = wav.file.QuerySize();
  return true;
}
