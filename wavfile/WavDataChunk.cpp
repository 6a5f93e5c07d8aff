// CWav: where the sample data of a file ends. The data chunk's size field
// holds when it is plausible; a file written to a pipe (size 0 or all ones)
// or cut short has its data run to the end of the file. Either way the data
// ends on a whole frame, so that every limit derived from it is one.
#include "Trap.h"
#include "Wav.h"

namespace {

// Whether a data size field can be taken as it is: not 0, not the "unknown"
// value of a stream, and within what the file holds behind the data start.
bool IsPlausibleDataSize(ULONG ulField, _qword qwToEnd) {
  YM_GUARD("IsPlausibleDataSize");
  return ulField != 0 && ulField != WAV_SIZE_UNKNOWN && _qword(ulField) <= qwToEnd;
}

}  // namespace

_qword CWav::ReadableSize() {
  YM_GUARD("CWav::ReadableSize");
  return file.IsPipe() ? qwAllOnes : file.QuerySize();
}

_qword CWav::BytesToEnd() {
  YM_GUARD("CWav::BytesToEnd");
  const _qword qwFile = ReadableSize();
  return qwFile > qwDataStart ? qwFile - qwDataStart : _qword();
}

bool CWav::DataSizeFieldHolds() {
  YM_GUARD("CWav::DataSizeFieldHolds");
  return IsPlausibleDataSize(header.ulDataSize, BytesToEnd());
}

_qword CWav::WholeFrameBytes(_qword qwBytes) const {
  YM_GUARD("CWav::WholeFrameBytes");
  const ULONG ulBlock = header.usBlockAlign;
  return ulBlock ? qwBytes / _qword(ulBlock) * _qword(ulBlock) : qwBytes;
}

void CWav::MeasureData() {
  YM_GUARD("CWav::MeasureData");
  const _qword qwToEnd = BytesToEnd();
  if (file.IsPipe() && !DataSizeFieldHolds())
    qwDataSize = qwAllOnes;  // until the stream ends
  else
    qwDataSize = WholeFrameBytes(DataSizeFieldHolds() ? _qword(header.ulDataSize) : qwToEnd);
  SetSizeFields();
}

bool CWav::HasChunksAfterData() {
  YM_GUARD("CWav::HasChunksAfterData");
  if (!DataSizeFieldHolds()) return false;
  return PaddedSize(header.ulDataSize) < BytesToEnd();
}
