// CHighQuality: the band-limited resampler and the buffers of one run.
#include "HighQuality.h"

// Runs float frames through one resampler and counts what went in and what came out. Open has to
// succeed before Convert, as it sizes the buffers.
bool CHighQuality::Open(HighForm newForm, ULONG ulNewChannels, ULONG cNewOutFrames,
                        double dNewSpeed) {
  if (newForm == HighForm::None || ulNewChannels == 0 || cNewOutFrames == 0) return false;
  if (!rs.Open(ulNewChannels, dNewSpeed)) return false;
  form = newForm;
  ulChannels = ulNewChannels;
  cOutFrames = cNewOutFrames;
  dSpeed = dNewSpeed;
  // Room for the widest sample, 8 bytes: 4096 stereo frames take 65536 bytes.
  vbRaw.assign(size_t(CHUNK_FRAMES) * ulChannels * sizeof(double), 0);
  vfIn.assign(size_t(CHUNK_FRAMES) * ulChannels, 0.0f);
  vfOut.assign(size_t(cOutFrames) * ulChannels, 0.0f);
  return true;
}

void CHighQuality::SetSpeed(double dNewSpeed, ULONG cSlewFrames) {
  dSpeed = dNewSpeed;
  rs.SetRatio(dNewSpeed, cSlewFrames);
}

ULONG CHighQuality::Convert(ULONG cIn, ULONG* pcMade, ULONG cLimit) {
  if (cLimit > cOutFrames) cLimit = cOutFrames;
  if (*pcMade >= cLimit) return 0;
  size_t cUsed = 0, cMade = 0;
  // Appends behind the frames already made: with *pcMade 100 and cLimit 256, at most 156 more.
  rs.Process(vfIn.data(), cIn, &cUsed, vfOut.data() + size_t(*pcMade) * ulChannels,
             cLimit - *pcMade, &cMade);
  *pcMade += ULONG(cMade);
  return ULONG(cUsed);
}
