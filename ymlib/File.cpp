// CFile: the file object over the layer's file calls, the large-file
// detection and the disk-full classification.
#include "File.h"

#include <cstdio>
#include <cstring>

#include "Malloc.h"
#include "Trap.h"
#include "os2cp.h"

namespace {

// Process-wide state of the large-file detection: set once, before other
// threads exist, and read by every CFile operation.
struct LargeFileApi {
  bool fModuleFound = false;  // the module query succeeded once
  HMODULE hmod = 0;
  PFNDOSOPENL pfnOpenL = nullptr;
  PFNDOSSETFILEPTRL pfnSetFilePtrL = nullptr;
  PFNDOSSETFILESIZEL pfnSetFileSizeL = nullptr;
  BOOL f64Bit = FALSE;
};
LargeFileApi g_api;

enum : ULONG {
  ORD_DOSOPENL = 981,
  ORD_DOSSETFILEPTRL = 988,
  ORD_DOSSETFILESIZEL = 989,
};

// Full names may be longer than the path field; the query gets room for any
// name the system accepts, and the field keeps what fits.
constexpr ULONG kFullNameSize = 4096;

template <typename T>
T EntryPoint(PFN pfn) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(pfn));
}

void CopyCut(PCHAR pszTarget, PCSZ pszSource) {
  size_t cch = std::strlen(pszSource);
  if (cch > YM_FILE_PATH_SIZE - 1) cch = YM_FILE_PATH_SIZE - 1;
  std::memcpy(pszTarget, pszSource, cch);
  pszTarget[cch] = '\0';
}

// Moves the file pointer; *pqwNew receives the new position on success.
APIRET MoveFilePointer(HFILE hFile, _qword qwDistance, ULONG ulMethod, _qword* pqwNew) {
  YM_GUARD("MoveFilePointer");
  if (g_api.f64Bit) {
    LONGLONG llNew = 0;
    const APIRET rc =
        g_api.pfnSetFilePtrL(hFile, static_cast<LONGLONG>(qwDistance.Ull()), ulMethod, &llNew);
    if (rc == NO_ERROR) *pqwNew = _qword(llNew);
    return rc;
  }
  ULONG ulNew = 0;
  const APIRET rc =
      DosSetFilePtr(hFile, static_cast<LONG>(qwDistance.ToUlong()), ulMethod, &ulNew);
  if (rc == NO_ERROR) *pqwNew = _qword(ulNew);
  return rc;
}

}  // namespace

void CFile::DetectLargeFileApi() {
  YM_GUARD("CFile::DetectLargeFileApi");
  if (g_api.fModuleFound) return;
  HMODULE hmod = 0;
  if (DosQueryModuleHandle("DOSCALLS", &hmod) != NO_ERROR) return;  // tried again next time
  g_api.fModuleFound = true;
  g_api.hmod = hmod;

  PFN pfnOpenL = nullptr;
  PFN pfnSetFilePtrL = nullptr;
  PFN pfnSetFileSizeL = nullptr;
  const bool fAll = DosQueryProcAddr(hmod, ORD_DOSOPENL, nullptr, &pfnOpenL) == NO_ERROR &&
                    DosQueryProcAddr(hmod, ORD_DOSSETFILEPTRL, nullptr, &pfnSetFilePtrL) ==
                        NO_ERROR &&
                    DosQueryProcAddr(hmod, ORD_DOSSETFILESIZEL, nullptr, &pfnSetFileSizeL) ==
                        NO_ERROR;
  if (!fAll || !pfnOpenL || !pfnSetFilePtrL || !pfnSetFileSizeL) return;
  g_api.pfnOpenL = EntryPoint<PFNDOSOPENL>(pfnOpenL);
  g_api.pfnSetFilePtrL = EntryPoint<PFNDOSSETFILEPTRL>(pfnSetFilePtrL);
  g_api.pfnSetFileSizeL = EntryPoint<PFNDOSSETFILESIZEL>(pfnSetFileSizeL);
  g_api.f64Bit = TRUE;
}

BOOL CFile::Has64BitApi() {
  YM_GUARD("CFile::Has64BitApi");
  DetectLargeFileApi();
  return g_api.f64Bit;
}

CFile::CFile()
    : hFile(0),
      fStandard(false),
      ulWriteWait(0),
      pbAhead(nullptr),
      cbAhead(0),
      ibAhead(0),
      qwAheadStart(),
      ulAheadMode(0),
      pbHistory(nullptr),
      fPipe(false),
      fPipeEnded(false),
      fPipeCancel(false),
      qwPipePos(),
      qwPipeRead() {
  YM_GUARD("CFile::CFile");
  szPath[0] = '\0';
  DetectLargeFileApi();
}

CFile::~CFile() {
  YM_GUARD("CFile::~CFile");
  Close();
  FreeBlock();
}

void CFile::FreeBlock() {
  YM_GUARD("CFile::FreeBlock");
  if (pbAhead) YmFree(&pbAhead);
  pbAhead = nullptr;
  if (pbHistory) YmFree(&pbHistory);
  pbHistory = nullptr;
  cbAhead = ibAhead = 0;
}

// IsRegularFile and TakeFromBlock run for every audio buffer: no guards of
// their own (a fault shows under CFile::Read's).
bool CFile::IsRegularFile() {
  if (!ulAheadMode) {
    ULONG ulType = 0, ulAttr = 0;
    const bool fFile = IsFile() && DosQueryHType(hFile, &ulType, &ulAttr) == NO_ERROR &&
                       (ulType & 0xFF) == HANDTYPE_FILE;
    ulAheadMode = fFile ? 1 : 2;
  }
  return ulAheadMode == 1;
}

ULONG CFile::TakeFromBlock(PBYTE pb, ULONG cb) {
  const ULONG cbTake = cb < Unread() ? cb : Unread();
  if (cbTake) std::memcpy(pb, pbAhead + ibAhead, cbTake);
  ibAhead += cbTake;
  return cbTake;
}

bool CFile::DropBlock() {
  YM_GUARD("CFile::DropBlock");
  if (Unread()) {
    _qword qwNew;
    const _qword qwHere = qwAheadStart + ibAhead;
    if (MoveFilePointer(hFile, qwHere, FILE_BEGIN, &qwNew) != NO_ERROR || qwNew != qwHere)
      return false;
  }
  cbAhead = ibAhead = 0;
  return true;
}

void CFile::SetPath(PCSZ pszName) {
  YM_GUARD("CFile::SetPath");
  if (pszName[0] == '/') {
    CopyCut(szPath, pszName);
    return;
  }
  static_assert(kFullNameSize > YM_FILE_PATH_SIZE, "the query needs room for long names");
  CHAR szFull[kFullNameSize];
  if (DosQueryPathInfo(pszName, FIL_QUERYFULLNAME, szFull, sizeof szFull) == NO_ERROR)
    CopyCut(szPath, szFull);
  else
    szPath[0] = '\0';
}

// Standard output carries the samples from now on: they go through a handle
// of their own, and standard output itself becomes standard error, so that
// no other text (a message, a program that a procedure starts) reaches the
// stream. Without a spare handle the samples go to standard output itself.
HFILE CFile::TakeStandardOutput() {
  YM_GUARD("CFile::TakeStandardOutput");
  std::fflush(stdout);
  HFILE hData = 0xFFFFFFFFu;
  if (DosDupHandle(1, &hData) != NO_ERROR) return 1;
  HFILE hStdout = 1;
  if (DosDupHandle(2, &hStdout) != NO_ERROR) {
    DosClose(hData);
    return 1;
  }
  return hData;
}

APIRET CFile::Open(PCSZ pszName, PULONG pulAction, _qword qwSize, ULONG fsOpenFlags,
                   ULONG fsOpenMode) {
  YM_GUARD("CFile::Open");
  Close();
  hFile = 0;
  fStandard = false;
  cbAhead = ibAhead = 0;
  ulAheadMode = 0;
  if (!pszName) {
    szPath[0] = '\0';
    if (fsOpenMode & OPEN_ACCESS_READWRITE) return ERROR_INVALID_PARAMETER;
    if (fsOpenMode & OPEN_ACCESS_WRITEONLY) hFile = TakeStandardOutput();
    fStandard = true;
    ULONG ulType = 0, ulAttr = 0;
    fPipe = !(fsOpenMode & OPEN_ACCESS_WRITEONLY) &&
            DosQueryHType(hFile, &ulType, &ulAttr) == NO_ERROR &&
            (ulType & 0xFF) == HANDTYPE_PIPE;
    return NO_ERROR;
  }

  SetPath(pszName);
  HFILE hNew = 0;
  ULONG ulAction = 0;
  APIRET rc;
  if (g_api.f64Bit)
    rc = g_api.pfnOpenL(pszName, &hNew, &ulAction, static_cast<LONGLONG>(qwSize.Ull()),
                        FILE_NORMAL, fsOpenFlags, fsOpenMode, nullptr);
  else
    rc = DosOpen(pszName, &hNew, &ulAction, qwSize.ToUlong(), FILE_NORMAL, fsOpenFlags,
                 fsOpenMode, nullptr);
  if (rc == NO_ERROR) hFile = hNew;
  if (pulAction) *pulAction = ulAction;
  return rc;
}

APIRET CFile::Close() {
  YM_GUARD("CFile::Close");
  cbAhead = ibAhead = 0;
  ulAheadMode = 0;
  fPipe = fPipeEnded = false;
  fPipeCancel = false;
  qwPipePos = qwPipeRead = 0u;
  // A standard stream stays attached (the data handle of standard output
  // too: its stream ends with the process).
  if (!IsFile()) return NO_ERROR;
  const HFILE hOld = hFile;
  hFile = 0;
  return DosClose(hOld);
}

APIRET CFile::SetSize(_qword qwSize) {
  YM_GUARD("CFile::SetSize");
  if (cbAhead) DropBlock();
  if (g_api.f64Bit) return g_api.pfnSetFileSizeL(hFile, static_cast<LONGLONG>(qwSize.Ull()));
  return DosSetFileSize(hFile, qwSize.ToUlong());
}

_qword CFile::QuerySize() {
  YM_GUARD("CFile::QuerySize");
  if (g_api.f64Bit) {
    FILESTATUS3L fs{};
    if (DosQueryFileInfo(hFile, FIL_STANDARDL, &fs, sizeof fs) != NO_ERROR) return _qword();
    return _qword(fs.cbFile);
  }
  FILESTATUS3 fs{};
  if (DosQueryFileInfo(hFile, FIL_STANDARD, &fs, sizeof fs) != NO_ERROR) return _qword();
  return _qword(fs.cbFile);
}

_qword CFile::Seek(_qword qwDistance, ULONG ulMethod) {
  YM_GUARD("CFile::Seek");
  if (fPipe) return SeekPipe(qwDistance, ulMethod);
  _qword qwNew;
  if (cbAhead) {
    const _qword qwHere = qwAheadStart + ibAhead;
    if (ulMethod == FILE_CURRENT && qwDistance == _qword()) return qwHere;
    // Within the block (with 64-bit positions; the 32-bit path keeps its
    // truncation check in the system call).
    if (ulMethod == FILE_BEGIN && g_api.f64Bit && qwDistance >= qwAheadStart &&
        qwDistance <= qwAheadStart + cbAhead) {
      ibAhead = (qwDistance - qwAheadStart).ulLo;
      return qwDistance;
    }
    if (ulMethod == FILE_CURRENT && !DropBlock()) return qwHere;
    if (MoveFilePointer(hFile, qwDistance, ulMethod, &qwNew) == NO_ERROR) {
      cbAhead = ibAhead = 0;
      return qwNew;
    }
    return qwHere;  // refused: the position stays (and the block with it)
  }
  if (MoveFilePointer(hFile, qwDistance, ulMethod, &qwNew) == NO_ERROR) return qwNew;
  if (MoveFilePointer(hFile, _qword(), FILE_CURRENT, &qwNew) == NO_ERROR) return qwNew;
  return _qword();
}

_qword CFile::Tell() {
  YM_GUARD("CFile::Tell");
  return Seek(_qword(), FILE_CURRENT);
}

APIRET CFile::Read(PVOID pBuffer, ULONG cbRead, PULONG pcbRead) {
  YM_GUARD("CFile::Read");
  if (fPipe && pBuffer) return ReadPipe(static_cast<PBYTE>(pBuffer), cbRead, pcbRead);
  ULONG cbDone = 0;
  APIRET rc = NO_ERROR;
  if (!pBuffer || !cbRead || !IsRegularFile()) {
    rc = DosRead(hFile, pBuffer, cbRead, &cbDone);
    if (pcbRead) *pcbRead = cbDone;
    return rc;
  }
  PBYTE pb = static_cast<PBYTE>(pBuffer);
  cbDone = TakeFromBlock(pb, cbRead);
  const ULONG cbRest = cbRead - cbDone;
  if (cbRest >= YM_FILE_READ_AHEAD) {
    // Large reads go straight into the caller's buffer.
    ULONG cbDirect = 0;
    rc = DosRead(hFile, pb + cbDone, cbRest, &cbDirect);
    cbDone += cbDirect;
    cbAhead = ibAhead = 0;
  } else if (cbRest) {
    // The block is used up (or empty): fill it from where it ended, or
    // from the system's position when there was none.
    const _qword qwStart = cbAhead ? qwAheadStart + cbAhead : Tell();
    if (!pbAhead) pbAhead = static_cast<PBYTE>(YmMalloc(nullptr, YM_FILE_READ_AHEAD));
    ULONG cbGot = 0;
    rc = DosRead(hFile, pbAhead, YM_FILE_READ_AHEAD, &cbGot);
    qwAheadStart = qwStart;
    cbAhead = rc == NO_ERROR ? cbGot : 0;
    ibAhead = 0;
    cbDone += TakeFromBlock(pb + cbDone, cbRest);
    if (cbDone) rc = NO_ERROR;  // the bytes handed out count; an error shows again
  }
  if (pcbRead) *pcbRead = cbDone;
  return rc;
}

APIRET CFile::Write(const void* pBuffer, ULONG cbWrite, PULONG pcbWritten) {
  YM_GUARD("CFile::Write");
  if (cbAhead) DropBlock();
  if (ulWriteWait && cbWrite && !IsRegularFile())
    return WriteWaiting(static_cast<const BYTE*>(pBuffer), cbWrite, pcbWritten);
  ULONG cbDone = 0;
  const APIRET rc = DosWrite(hFile, pBuffer, cbWrite, &cbDone);
  if (pcbWritten) *pcbWritten = cbDone;
  if (rc == ERROR_DISK_FULL || (rc == NO_ERROR && cbWrite && !cbDone))
    return ClassifyDiskFull(cbWrite);
  return rc;
}

// A pipe or FIFO that has room for one more write takes this much without
// blocking; a larger write into a pipe that a reader no longer empties would
// block until the reader goes.
const ULONG PIPE_ROOM_PIECE = 4096;

APIRET CFile::WriteWaiting(const BYTE* pb, ULONG cbWrite, PULONG pcbWritten) {
  YM_GUARD("CFile::WriteWaiting");
  ULONG cbDone = 0;
  APIRET rc = NO_ERROR;
  while (cbDone < cbWrite && rc == NO_ERROR) {
    rc = DosWaitWrite(hFile, ulWriteWait);
    if (rc != NO_ERROR) break;
    const ULONG cbPiece = cbWrite - cbDone < PIPE_ROOM_PIECE ? cbWrite - cbDone : PIPE_ROOM_PIECE;
    ULONG cb = 0;
    rc = DosWrite(hFile, pb + cbDone, cbPiece, &cb);
    cbDone += cb;
    if (rc == NO_ERROR && !cb) rc = ERROR_WRITE_FAULT;  // no progress without an error
  }
  if (pcbWritten) *pcbWritten = cbDone;
  return rc;
}

APIRET CFile::ClassifyDiskFull(ULONG cbWrite) const {
  YM_GUARD("CFile::ClassifyDiskFull");
  if (szPath[0] == '/' && szPath[1] == '/') return YM_DISKFULL_NETWORK;
  if (!szPath[0]) return YM_DISKFULL_NO_PATH;
  FSALLOCATE fsa{};
  if (DosQueryFSInfoPath(szPath, FSIL_ALLOC, &fsa, sizeof fsa) != NO_ERROR)
    return YM_DISKFULL_NO_QUERY;
  const _qword qwFree = _qword(fsa.cUnitAvail) * fsa.cSectorUnit * fsa.cbSector;
  return qwFree < cbWrite ? YM_DISKFULL_NO_SPACE : YM_DISKFULL_REFUSED;
}
