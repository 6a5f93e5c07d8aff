// CWav: times and byte positions, seeking in the data window.
#include "SndSource.h"
#include "TimeBytes.h"
#include "Trap.h"
#include "Wav.h"

// Converts between seconds and byte offsets from the start of the sample data, and moves the
// position. SetPos and Seek take the lock before SetPosLocked, which sets the frame count of a
// running osc, the decoded stream's position or the file pointer.
_qword CWav::T2B(double dSeconds) {
  YM_GUARD("CWav::T2B");
  return TimeToBytes(dSeconds, header.ulSamplesPerSec, header.usBlockAlign);
}

double CWav::EndTime() {
  YM_GUARD("CWav::EndTime");
  return static_cast<double>(qwDataSize.Ull()) / header.usBlockAlign / header.ulSamplesPerSec;
}

double CWav::GetTime() {
  YM_GUARD("CWav::GetTime");
  return static_cast<double>(qwPos.Ull()) / header.usBlockAlign / header.ulSamplesPerSec;
}

// No guard: asked for every audio buffer.
_qword CWav::GetBytePos() {
  if (osc.Runs()) return osc.qwFrames * header.usBlockAlign;
  return qwPos;
}

_qword CWav::LimitPos(_qword qwPosition) const {
  YM_GUARD("CWav::LimitPos");
  if (qwPosition > qwDataSize) qwPosition = qwDataSize;
  if (qwPosition > qwEndPos) qwPosition = qwEndPos;
  // The start is applied last and wins: with a start of 1000 and 800 data bytes the result is
  // 1000, where Read delivers nothing.
  if (qwStartPos != qwAllOnes && qwPosition < qwStartPos) qwPosition = qwStartPos;
  return qwPosition;
}

void CWav::SetPosLocked(_qword qwPosition) {
  YM_GUARD("CWav::SetPosLocked");
  if (osc.Runs()) {
    // Whole frames are kept: byte 10 with 4-byte frames becomes frame 2, and GetBytePos then
    // reports 8.
    osc.qwFrames = header.usBlockAlign ? qwPosition / header.usBlockAlign : _qword();
    return;
  }
  if (pDecoded) {  // positions in the decoded stream: no file pointer to move
    qwPos = LimitPos(qwPosition);
    pDecoded->Expect(qwPos);  // a seek: decoding ahead from there
    return;
  }
  const _qword qwTarget = qwDataStart + LimitPos(qwPosition);
  // A refused target leaves qwPos unchanged; the flag is the only sign, as nothing is returned.
  if (!file.CanReach(qwTarget)) {
    fPipeSeekRefused = 1;
    return;
  }
  const _qword qwNew = file.Seek(qwTarget, FILE_BEGIN);
  // Taken from where the file pointer really landed, so that qwPos matches the next read.
  qwPos = qwNew > qwDataStart ? qwNew - qwDataStart : _qword();
}

void CWav::SetPos(_qword qwPosition) {
  YM_GUARD("CWav::SetPos");
  std::optional<CSem> lock;
  if (Lock(lock)) SetPosLocked(qwPosition);
}

void CWav::Seek(ULONG ulMethod, double dSeconds) {
  YM_GUARD("CWav::Seek");
  if (osc.Runs()) {
    osc.SeekFrequency(ulMethod, dSeconds);
    return;
  }
  std::optional<CSem> lock;
  if (!Lock(lock)) return;
  double dTarget;
  if (ulMethod == 0)
    dTarget = dSeconds;
  else if (ulMethod == 1)
    dTarget = GetTime() + dSeconds;
  else
    return;
  // The negated test also turns a NaN into 0.
  if (!(dTarget > 0.0)) dTarget = 0.0;
  SetPosLocked(LimitPos(T2B(dTarget)));
}
