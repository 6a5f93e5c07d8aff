// CWav: construction, opening in the four modes, the header image and its
// sizes, closing.
#include "Wav.h"

#include <cstring>

#include "FaultSizes.h"
#include "IfPath.h"
#include "SndSource.h"
#include "Trap.h"

namespace {

// Fail on error, deny write: the base of every open mode.
constexpr ULONG kOpenModeBase = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYWRITE;
constexpr ULONG kRandomSequential = OPEN_FLAGS_SEQUENTIAL | OPEN_FLAGS_RANDOM;
// Standard output: write-only, sequential.
constexpr ULONG kStdoutMode =
    OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY;

// Lets the callers of Open leave out a format pointer; the missing value then goes into a new
// header as 0.
ULONG ValueOr0(PULONG pul) {
  YM_GUARD("ValueOr0");
  return pul ? *pul : 0;
}

void Store(PULONG pul, ULONG ul) {
  YM_GUARD("Store");
  if (pul) *pul = ul;
}

// A file opened for writing is locked while it is open: a second writer is
// refused and the file stays as the first one leaves it.
CString OpenWriteError(PCSZ pszName, APIRET rc) {
  YM_GUARD("OpenWriteError");
  if (rc == ERROR_SHARING_VIOLATION)
    return CString("file %s is being written by another recording: refused", pszName);
  return CString("file %s could not be opened, rc = %lu", pszName, rc);
}

}  // namespace

CWav::CWav()
    : fWriteMode(0),
      qwPos(),
      hmtxWav(0),
      qwDataStart(),
      qwStartPos(qwAllOnes),
      qwEndPos(qwAllOnes),
      qwDataSize(),
      ucOpenMode(WAV_MODE_READ),
      qwSizeFieldPos(),
      qwFactPos(),
      fCreated(0),
      fNameTaken(0),
      fKeepLayout(0),
      fStream(0),
      fStreamRewrite(0),
      ext(),
      cbSunSwap(0),
      fSunSigned8(0),
      fLowJustified24(0),
      fPipeSeekRefused(0) {
  YM_GUARD("CWav::CWav");
  std::memset(&header, 0, sizeof header);
  DosCreateMutexSem(nullptr, &hmtxWav, 0, FALSE);
}

// Close comes first because it takes hmtxWav through Lock to finish the header; the semaphore can
// go only after that.
CWav::~CWav() {
  YM_GUARD("CWav::~CWav");
  Close();
  if (hmtxWav) DosCloseMutexSem(hmtxWav);
}

// No guard: taken for every audio buffer (a fault shows under the caller's).
template <class TLock>
bool CWav::Lock(std::optional<TLock>& lock) {
  // A ULONG thrown while the lock is made turns into false, and the optional stays empty, so
  // nothing is released later.
  try {
    lock.emplace(hmtxWav, -1);
    return true;
  } catch (ULONG) {
    return false;
  }
}

// The body of Lock is in this source file, so other files can link only against the lock types
// instantiated here.
template bool CWav::Lock(std::optional<CSem>& lock);
template bool CWav::Lock(std::optional<CQuickSem>& lock);

APIRET CWav::Open(PCSZ pszName, ULONG ulMode, ULONG ulFlags, _qword qwSize, PULONG pulBits,
                  PULONG pulRate, PULONG pulTag, PULONG pulChannels) {
  YM_GUARD("CWav::Open");
  Close();
  fWriteMode = 0;
  fKeepLayout = 0;
  fCreated = 0;
  fNameTaken = 0;
  ULONG fsMode = kOpenModeBase;
  if (ulFlags & WAV_FLAG_NO_CACHE) fsMode |= OPEN_FLAGS_NO_CACHE;
  if (ulFlags & WAV_FLAG_WRITE_THROUGH) fsMode |= OPEN_FLAGS_WRITE_THROUGH;
  const CString strNew(pszName);  // pszName may be the name field itself
  strName = strNew;
  ucOpenMode = static_cast<UCHAR>(ulMode);
  switch (ulMode) {
    case WAV_MODE_READ:
      OpenRead(strName, fsMode, pulBits, pulRate, pulTag, pulChannels);
      break;
    case WAV_MODE_CREATE:
    case WAV_MODE_REPLACE:
      OpenCreate(strName, ulMode, fsMode, qwSize, ValueOr0(pulBits), ValueOr0(pulRate),
                 ValueOr0(pulTag), ValueOr0(pulChannels));
      break;
    case WAV_MODE_APPEND:
      OpenAppend(strName, fsMode, qwSize, pulBits, pulRate, pulTag, pulChannels);
      break;
    default:
      throw CString("file %s could not be opened, rc = %lu", strName.Text(),
                    static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  }
  return NO_ERROR;
}

void CWav::OpenRead(PCSZ pszName, ULONG fsMode, PULONG pulBits, PULONG pulRate, PULONG pulTag,
                    PULONG pulChannels) {
  YM_GUARD("CWav::OpenRead");
  // "-" is standard input: a regular file, or a pipe read as the data comes.
  const bool fStdin = IsWavStreamName(pszName);
  const APIRET rc = file.Open(fStdin ? nullptr : pszName, nullptr, 0u,
                              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                              fsMode | kRandomSequential | OPEN_ACCESS_READONLY);
  if (rc != NO_ERROR) throw CString("file %s could not be opened, rc = %lu", pszName, rc);
  // A FIFO or a device opened by name has no end to play to and no
  // positions to seek.
  ULONG ulType = 0, ulAttr = 0;
  if (!file.IsPipe() && (DosQueryHType(file.Handle(), &ulType, &ulAttr) != NO_ERROR ||
                         (ulType & 0xFF) != HANDTYPE_FILE)) {
    file.Close();
    if (fStdin) throw CString("standard input is no pipe or file: pipe a WAV or .au stream into -");
    throw CString("file %s is not a regular file", pszName);
  }
  // What the native reader does not take goes to libsndfile; a refusal of
  // the native reader stands when libsndfile cannot decode the file either.
  bool fSupported = false;
  bool fRefused = false;
  CString strRefusal;
  try {
    fSupported = ReadHeader() && NativeCoding();
  } catch (CString& str) {
    fRefused = true;
    strRefusal = str;
  } catch (...) {
    file.Close();
    throw;
  }
  if (fSupported) {
    TakeLowJustified24();
    TakeFileFormat(pulBits, pulRate, pulTag, pulChannels);
    MeasureData();
  } else {
    // GSM 6.10 in WAV stays refused with its notice, and so does a broken
    // Sun/NeXT header of an encoding that this reader takes.
    const bool fOwnRefusal = !fRefused && (IsChunkId(header.achRiff, ".snd") ||
                                           (IsChunkId(header.achRiff, "RIFF") &&
                                            header.usFormatTag == WAVE_FORMAT_GSM610));
    CString strWhy = fRefused ? strRefusal : Refusal(pszName);
    file.Close();
    // libsndfile opens files by name: standard input is read natively only.
    if (fOwnRefusal || fStdin || !OpenDecoded(pszName)) throw strWhy;
    TakeFileFormat(pulBits, pulRate, pulTag, pulChannels);
  }
  qwPos = 0u;
  fWriteMode = 0;
}

bool CWav::OpenDecoded(PCSZ pszName) {
  YM_GUARD("CWav::OpenDecoded");
  pDecoded = CSndSource::Open(pszName);
  if (!pDecoded) return false;
  std::memset(&header, 0, sizeof header);
  std::memcpy(header.achRiff, "RIFF", 4);
  std::memcpy(header.achWave, "WAVE", 4);
  std::memcpy(header.achFmt, "fmt ", 4);
  std::memcpy(header.achData, "data", 4);
  header.ulFmtSize = WAV_FMT_SIZE;
  header.usFormatTag = pDecoded->Tag();
  header.usChannels = pDecoded->Channels();
  header.ulSamplesPerSec = pDecoded->Rate();
  header.usBitsPerSample = pDecoded->Bits();
  header.usBlockAlign = static_cast<USHORT>(pDecoded->BlockAlign());
  header.ulAvgBytesPerSec = static_cast<ULONG>(ULONGLONG(header.ulSamplesPerSec) * header.usBlockAlign);
  ext = WAVEXTENSION{};
  cbSunSwap = 0;
  fSunSigned8 = 0;
  fLowJustified24 = 0;
  qwDataStart = 0u;
  qwSizeFieldPos = 0u;
  qwFactPos = 0u;
  qwDataSize = pDecoded->DataSize();
  SetSizeFields();
  return true;
}

PCSZ CWav::DecodedFormat() const { return pDecoded ? pDecoded->FormatName() : nullptr; }

void CWav::TakeLowJustified24() {
  YM_GUARD("CWav::TakeLowJustified24");
  fLowJustified24 = 0;
  if (header.usBitsPerSample != 24 || Coding() != SampleCoding::SignedLE ||
      header.usBlockAlign != 4u * header.usChannels)
    return;
  header.usBitsPerSample = 32;
  if (header.usFormatTag == WAVE_FORMAT_EXT) ext.usValidBits = 24;
  fLowJustified24 = 1;
}

void CWav::OpenCreate(PCSZ pszName, ULONG ulMode, ULONG fsMode, _qword qwSize, ULONG ulBits,
                      ULONG ulRate, ULONG ulTag, ULONG ulChannels) {
  YM_GUARD("CWav::OpenCreate");
  const ULONG fsFlags = OPEN_ACTION_CREATE_IF_NEW | (ulMode == WAV_MODE_CREATE
                                                         ? OPEN_ACTION_FAIL_IF_EXISTS
                                                         : OPEN_ACTION_REPLACE_IF_EXISTS);
  const bool fStream = IsWavStreamName(pszName);
  const bool fStdout = !pszName[0] || fStream;
  ULONG ulAction = 0;
  const APIRET rc =
      fStdout ? file.Open(nullptr, nullptr, 0u, fsFlags, kStdoutMode)
              : file.Open(pszName, &ulAction, qwSize, fsFlags,
                          fsMode | kRandomSequential | OPEN_ACCESS_WRITEONLY);
  // The new file is created exclusively: a name that another run took since
  // it was chosen is refused here, and the caller may choose the next one.
  fNameTaken = rc != NO_ERROR && ulMode == WAV_MODE_CREATE && IsNameInUse(pszName);
  if (fNameTaken)
    throw CString("file %s exists: /o overwrites it, /app appends to it, /cfn records under a new "
                  "name", pszName);
  if (rc != NO_ERROR) throw OpenWriteError(pszName, rc);
  fCreated = !fStdout && ulAction == FILE_CREATED;
  InitHeader(ulBits, ulRate, ulTag, ulChannels);
  if (fStream) OpenStream();
  if (!fStdout || fStream) WriteNewHeader();
  fWriteMode = 1;
  KeepSizesOnFault();
}

void CWav::OpenStream() {
  YM_GUARD("CWav::OpenStream");
  fStream = 1;
  ULONG ulType = 0, ulAttr = 0;
  fStreamRewrite = DosQueryHType(file.Handle(), &ulType, &ulAttr) == NO_ERROR &&
                   (ulType & 0xFF) == HANDTYPE_FILE && file.Tell() == _qword();
  header.ulRiffSize = 0xFFFFFFFFu;
  header.ulDataSize = 0xFFFFFFFFu;
}

// The stream's end: a regular file gets the sizes of what it holds.
void CWav::CloseStream() {
  YM_GUARD("CWav::CloseStream");
  if (fWriteMode && fStreamRewrite) {
    UpdateSizes();
    WriteSizeFields();  // a failure leaves the all-ones sizes
  }
  fStream = 0;
  fStreamRewrite = 0;
  fWriteMode = 0;
}

bool IsWavStreamName(PCSZ pszName) { return pszName && std::strcmp(pszName, "-") == 0; }

void CWav::OpenAppend(PCSZ pszName, ULONG fsMode, _qword qwSize, PULONG pulBits, PULONG pulRate,
                      PULONG pulTag, PULONG pulChannels) {
  YM_GUARD("CWav::OpenAppend");
  ULONG ulAction = 0;
  const APIRET rc =
      file.Open(pszName, &ulAction, qwSize, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                fsMode | OPEN_FLAGS_SEQUENTIAL | OPEN_ACCESS_READWRITE);
  if (rc != NO_ERROR) throw OpenWriteError(pszName, rc);
  if (ulAction == FILE_CREATED) {
    fCreated = 1;
    InitHeader(ValueOr0(pulBits), ValueOr0(pulRate), ValueOr0(pulTag), ValueOr0(pulChannels));
    WriteNewHeader();
    qwPos = 0u;
    fWriteMode = 1;
    KeepSizesOnFault();
    return;
  }
  bool fWave = false;
  try {
    // A Sun/NeXT file has no RIFF size fields to keep up to date; samples
    // of a coding that this program does not write are not appended to.
    fWave = ReadHeader() && qwSizeFieldPos && NativeCoding();
  } catch (...) {
    file.Close();
    throw;
  }
  if (!fWave) {
    file.Close();
    throw CString("file %s is not a wave file", pszName);
  }
  if (HasChunksAfterData()) {
    file.Close();
    throw CString("file %s has chunks after its audio data: appending would bury them, the file "
                  "is left unchanged", pszName);
  }
  TakeFileFormat(pulBits, pulRate, pulTag, pulChannels);
  // New audio starts right behind the existing frames: a pad byte (or a
  // partial frame) behind them is overwritten, not kept as a sample.
  MeasureData();
  const _qword qwEnd = qwDataStart + qwDataSize;
  if (file.QuerySize() != qwEnd) file.SetSize(qwEnd);
  file.Seek(qwEnd, FILE_BEGIN);
  qwPos = qwDataSize;
  fKeepLayout = 1;
  fWriteMode = 1;
  KeepSizesOnFault();
}

void CWav::KeepSizesOnFault() {
  YM_GUARD("CWav::KeepSizesOnFault");
  // Standard output, a pipe or a device has no header to mend.
  ULONG ulType = 0, ulAttr = 0;
  if (!file.IsFile() || !qwSizeFieldPos ||
      DosQueryHType(file.Handle(), &ulType, &ulAttr) != NO_ERROR || (ulType & 0xFF) != HANDTYPE_FILE)
    return;
  YMFAULTSIZES sizes = {qwDataStart.Ull(), qwSizeFieldPos.Ull(), qwFactPos.Ull(), header.usBlockAlign};
  YmKeepSizesOnFault(file.Handle(), sizes);
}

void CWav::WriteNewHeader() {
  YM_GUARD("CWav::WriteNewHeader");
  ULONG cb = 0;
  APIRET rc = file.Write(&header, sizeof header, &cb);
  // A write can succeed and still be short, for instance on a full disk; it is turned into an
  // error so that no file goes on with half a header.
  if (rc == NO_ERROR && cb != sizeof header) rc = ERROR_WRITE_FAULT;
  if (rc != NO_ERROR) {
    file.Close();
    throw CString(" error %lu on writing header of file %s", rc, strName.Text());
  }
}

void CWav::TakeFileFormat(PULONG pulBits, PULONG pulRate, PULONG pulTag, PULONG pulChannels) {
  YM_GUARD("CWav::TakeFileFormat");
  Store(pulBits, header.usBitsPerSample);
  Store(pulRate, header.ulSamplesPerSec);
  // Extensible µ-law and A-law (ffmpeg writes them for more than two
  // channels) go to the device under their own tags: it takes the
  // extensible tag with PCM and float only.
  const USHORT usTag = SampleTag();
  const bool fCompanded = usTag == WAVE_FORMAT_MULAW || usTag == WAVE_FORMAT_ALAW;
  Store(pulTag, fCompanded ? usTag : header.usFormatTag);
  Store(pulChannels, header.usChannels);
  header.usBlockAlign = static_cast<USHORT>(header.usBitsPerSample / 8 * header.usChannels);
}

void CWav::InitHeader(ULONG ulBits, ULONG ulRate, ULONG ulTag, ULONG ulChannels) {
  YM_GUARD("CWav::InitHeader");
  std::memcpy(header.achRiff, "RIFF", 4);
  header.ulRiffSize = WAV_HEADER_SIZE - 8;
  std::memcpy(header.achWave, "WAVE", 4);
  std::memcpy(header.achFmt, "fmt ", 4);
  header.ulFmtSize = WAV_FMT_SIZE;
  header.usFormatTag = static_cast<USHORT>(ulTag);
  header.usChannels = static_cast<USHORT>(ulChannels);
  header.ulSamplesPerSec = ulRate;
  // The product is formed in 64 bits so that it cannot overflow before the shift turns bits into
  // bytes: 2 x 48000 x 16 >> 3 = 192000.
  header.ulAvgBytesPerSec =
      static_cast<ULONG>((static_cast<ULONGLONG>(ulChannels) * ulRate * ulBits) >> 3);
  header.usBlockAlign = static_cast<USHORT>(ulChannels * ulBits / 8);
  header.usBitsPerSample = static_cast<USHORT>(ulBits);
  std::memcpy(header.achData, "data", 4);
  header.ulDataSize = 0;
  qwDataSize = 0u;
  qwDataStart = WAV_HEADER_SIZE;
  qwSizeFieldPos = WAV_DATA_SIZE_OFFSET;
  // No fact chunk in this layout; 0 makes WriteFactCount do nothing.
  qwFactPos = 0u;
}

// Changes only the header image in memory, from qwDataSize and qwDataStart; WriteSizeFields brings
// it to disk.
void CWav::SetSizeFields() {
  YM_GUARD("CWav::SetSizeFields");
  header.ulDataSize = WavSizeField(qwDataSize);
  // Everything after the RIFF size field: for the 44-byte layout data + 36.
  const _qword qwRiff = qwDataStart + qwDataSize;
  // The test keeps the unsigned subtraction from wrapping. With data at 44 and 1000 bytes of audio
  // the field is 1044 - 8 = 1036.
  header.ulRiffSize = qwRiff >= _qword(8u) ? WavSizeField(qwRiff - 8u) : 0;
}

// Takes the length from the file itself, not from a running count. A file that ends before
// qwDataStart counts as 0 bytes instead of wrapping to a huge size.
void CWav::UpdateSizes() {
  YM_GUARD("CWav::UpdateSizes");
  const _qword qwFile = file.QuerySize();
  qwDataSize = qwFile > qwDataStart ? qwFile - qwDataStart : _qword();
  SetSizeFields();
}

// Leaves the file position behind whatever it wrote last; a caller that goes on writing audio must
// restore it, as WriteSizes does.
APIRET CWav::WriteSizeFields() {
  YM_GUARD("CWav::WriteSizeFields");
  // A pipe or a device cannot go back to the header: nothing is rewritten.
  ULONG ulType = 0, ulAttr = 0;
  if (DosQueryHType(file.Handle(), &ulType, &ulAttr) != NO_ERROR ||
      (ulType & 0xFF) != HANDTYPE_FILE)
    return ERROR_NOT_SUPPORTED;
  ULONG cb = 0;
  // A header made by InitHeader is at the start of the file in full, so the whole image is written
  // over it in one go.
  if (!fKeepLayout) {
    if (file.Seek(0u, FILE_BEGIN) != _qword()) return ERROR_NEGATIVE_SEEK;
    return file.Write(&header, sizeof header, &cb);
  }
  if (file.Seek(WAV_RIFF_SIZE_OFFSET, FILE_BEGIN) != _qword(WAV_RIFF_SIZE_OFFSET))
    return ERROR_NEGATIVE_SEEK;
  APIRET rc = file.Write(&header.ulRiffSize, 4, &cb);
  if (rc != NO_ERROR) return rc;
  if (file.Seek(qwSizeFieldPos, FILE_BEGIN) != qwSizeFieldPos) return ERROR_NEGATIVE_SEEK;
  rc = file.Write(&header.ulDataSize, 4, &cb);
  if (rc != NO_ERROR) return rc;
  return WriteFactCount();
}

APIRET CWav::WriteFactCount() {
  YM_GUARD("CWav::WriteFactCount");
  // Without a fact chunk, or with a block size of 0 that would divide by zero, there is nothing to
  // do, and that counts as success.
  if (!qwFactPos || !header.usBlockAlign) return NO_ERROR;
  // The fact chunk counts frames, not bytes: 1000 bytes in 4-byte blocks give 250.
  const ULONG ulFrames = WavSizeField(qwDataSize / _qword(header.usBlockAlign));
  if (file.Seek(qwFactPos, FILE_BEGIN) != qwFactPos) return ERROR_NEGATIVE_SEEK;
  ULONG cb = 0;
  return file.Write(&ulFrames, 4, &cb);
}

// Brings the sizes on disk up to date while the recording goes on, under the lock. It uses
// qwDataSize as it stands, where Close asks the file for its length.
APIRET CWav::WriteSizes() {
  YM_GUARD("CWav::WriteSizes");
  std::optional<CSem> lock;
  if (!Lock(lock)) return ERROR_INVALID_HANDLE;
  if (!fWriteMode || !file.IsFile()) return NO_ERROR;
  SetSizeFields();
  // The position is put back even when the header write failed, since the next audio must follow
  // the last. A failed return seek takes precedence over rc.
  const _qword qwHere = file.Tell();
  const APIRET rc = WriteSizeFields();
  if (file.Seek(qwHere, FILE_BEGIN) != qwHere) return ERROR_NEGATIVE_SEEK;
  return rc;
}

APIRET CWav::Close() {
  YM_GUARD("CWav::Close");
  if (pDecoded) {
    std::optional<CSem> lock;
    Lock(lock);
    pDecoded.reset();
    return NO_ERROR;
  }
  if (fStream) {
    std::optional<CSem> lock;
    Lock(lock);
    CloseStream();
  }
  if (!file.IsFile()) return 1;
  std::optional<CSem> lock;
  Lock(lock);  // the header is finished even if the lock cannot be had
  if (fWriteMode) {
    YmForgetSizesOnFault(file.Handle());
    UpdateSizes();
    WriteSizeFields();  // a failure leaves the header the file had
  }
  fWriteMode = 0;
  fKeepLayout = 0;
  return file.Close();
}

// Goes on under a new name in the same format. The values are copied to ULONG locals because Open
// takes ULONG pointers, while some header fields are 16 bits wide and InitHeader fills the header
// anew.
APIRET CWav::NewFile(PCSZ pszName) {
  YM_GUARD("CWav::NewFile");
  ULONG ulBits = header.usBitsPerSample;
  ULONG ulRate = header.ulSamplesPerSec;
  ULONG ulTag = header.usFormatTag;
  ULONG ulChannels = header.usChannels;
  Close();
  // Create mode makes an existing name throw. The flags are 0, so the no-cache and write-through
  // choices of the earlier Open do not carry over.
  return Open(pszName, WAV_MODE_CREATE, 0, 0u, &ulBits, &ulRate, &ulTag, &ulChannels);
}
