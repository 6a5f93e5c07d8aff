// The play path in the high mode: CRecord::FillHigh reads the source in
// playing order and lets the band-limited resampler make the buffer;
// CRecord::SetQuality turns the mode on and off.
//
// The file position always stands after the last source frame that the
// resampler took (before it, playing backwards): frames read but not taken
// are given back. A seek or a turn therefore takes effect at the next frame
// the resampler takes, and its filter splices the two smoothly. Past the end
// (or the window start) the resampler is fed silence, which also lets the
// source's last frames out of its filter.
#include <cmath>
#include <cstring>
#include <memory>

#include "HighQuality.h"
#include "PosLock.h"
#include "Record.h"
#include "Trap.h"

namespace {

// The play window's start; a window without a start begins at 0.
_qword WindowStart(const CRecord& r) {
  return r.wav.qwStartPos == qwAllOnes ? _qword(0u) : r.wav.qwStartPos;
}

// Source frames to read for cOut more output frames: what the speed needs,
// rounded down, at least one and at most a chunk. The resampler takes all it
// is given, so reading more than the speed needs would run the position
// ahead of the sound; the loop reads again while the buffer is not full.
ULONG FramesWanted(double dSpeed, ULONG cOut) {
  const double d = std::floor(double(cOut) * dSpeed);
  if (d < 1.0) return 1;
  return d >= double(CHighQuality::CHUNK_FRAMES) ? CHighQuality::CHUNK_FRAMES : ULONG(d);
}

// Reads up to cWant frames in playing order into the chunk's floats and
// returns how many; *pqwChunk gets the byte position of the chunk's first
// frame in the file.
ULONG ReadChunk(CRecord& r, CHighQuality& hq, ULONG ulAlign, ULONG cWant, _qword* pqwChunk) {
  const ULONG cCh = hq.Channels();
  if (!r.fBackward) {
    *pqwChunk = r.wav.GetBytePos();
    const ULONG cIn = r.wav.Read(hq.Raw(), cWant * ulAlign) / ulAlign;
    SamplesToFloat(hq.Form(), hq.Raw(), cIn * cCh, hq.In());
    return cIn;
  }
  const _qword qwEnd = r.wav.GetBytePos();
  const _qword qwWindowStart = WindowStart(r);
  const ULONG cbWant = cWant * ulAlign;
  r.wav.SetPos(qwEnd >= qwWindowStart + cbWant ? qwEnd - cbWant : qwWindowStart);
  *pqwChunk = r.wav.GetBytePos();
  const ULONG cbChunk = qwEnd > *pqwChunk ? (qwEnd - *pqwChunk).ulLo : 0;
  const ULONG cIn = cbChunk ? r.wav.Read(hq.Raw(), cbChunk) / ulAlign : 0;
  // The last frame plays first.
  for (ULONG k = 0; k < cIn; k++)
    SamplesToFloat(hq.Form(), hq.Raw() + (cIn - 1 - k) * ulAlign, cCh, hq.In() + k * cCh);
  return cIn;
}

}  // namespace

ULONG CRecord::FillHigh(PBYTE pb, ULONG cb, ULONG ulAlign, bool* pfNew) {
  YM_GUARD("CRecord::FillHigh");
  CHighQuality& hq = *pHigh;
  const ULONG cCh = hq.Channels();
  const ULONG cFrames = cb / ulAlign;
  ULONG cbRead = 0;
  for (ULONG cDone = 0; cDone < cFrames;) {
    const ULONG cBlock = cFrames - cDone < hq.OutFrames() ? cFrames - cDone : hq.OutFrames();
    ULONG cMade = 0;
    while (cMade < cBlock) {
      const ULONG cWant = FramesWanted(hq.Speed(), cBlock - cMade);
      _qword qwChunk = 0u;
      ULONG cIn = ReadChunk(*this, hq, ulAlign, cWant, &qwChunk);
      const bool fFromFile = cIn > 0;
      if (!fFromFile) {
        cIn = cWant;
        std::memset(hq.In(), 0, size_t(cIn) * cCh * sizeof(float));
      }
      const ULONG cMadeBefore = cMade;
      const ULONG cUsed = hq.Convert(cIn, &cMade, cBlock);
      if (fFromFile) {
        // Frames read but not taken go back to the file.
        const ULONG cKept = fBackward ? cIn - cUsed : cUsed;
        wav.SetPos(qwChunk + _qword(cKept * ulAlign));
        cbRead += cUsed * ulAlign;
      }
      if (cUsed == 0 && cMade == cMadeBefore) break;  // the resampler takes nothing
    }
    FloatToSamples(hq.Form(), hq.Out(), cMade * cCh, pb + cDone * ulAlign);
    if (cMade < cBlock)
      std::memset(pb + (cDone + cMade) * ulAlign, ucSilence, (cBlock - cMade) * ulAlign);
    cDone += cBlock;
  }
  if (cFrames * ulAlign < cb) std::memset(pb + cFrames * ulAlign, ucSilence, cb - cFrames * ulAlign);
  ullBytes = wav.GetBytePos();
  *pfNew = cbRead > 0;
  return cbRead;
}

bool CRecord::HighReady() const { return fHighQuality && pHigh && pHigh->IsOpen(); }

void CRecord::SetQuality(ULONG fHigh) {
  YM_GUARD("CRecord::SetQuality");
  std::unique_ptr<CHighQuality> pNew;
  if (fHigh && !pHigh) {
    // Made outside the position mutex: the library may have to be loaded.
    const ULONG ulAlign = wav.BlockAlign();
    const HighForm form = HighFormOf(wav.Coding(), wav.header.usBitsPerSample);
    const bool fWhole = ulChannels && ulAlign == ulChannels * HighFormBytes(form);
    pNew = std::make_unique<CHighQuality>();
    if (form == HighForm::None || !fWhole || ulChannels > YM_RECORD_MAX_CHANNELS ||
        !pNew->Open(form, ulChannels, ulMixBufSize / ulAlign, dSpeed > 0 ? dSpeed : 1.0)) {
      pNew.reset();
      fHigh = 0;
      const char* pszWhy = CBandResampler::LoadError();
      ShowMessage(PanelMessage::HighUnavailable, pszWhy);
    }
  }
  {
    CPosLock lock(hmtxPos);
    if (pNew) pHigh = std::move(pNew);
    fHighQuality = fHigh ? 1 : 0;
  }
  ViewSpeed(fReal, dSpeed);
}
