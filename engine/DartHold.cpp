// A held playback: the stream that one owner ends without a drain, kept
// for the next owner, which fills its returned buffers and so continues it
// without a gap; or played out and closed when no owner of its format comes.
#include "AudioPriority.h"
#include "Dart.h"
#include "Sem.h"
#include "Trap.h"

namespace {

const ULONG HOLD_WAIT_STEP_MS = 10;

}  // namespace

bool CDart::IsHeld() {
  YM_GUARD("CDart::IsHeld");
  CSem lock(hmtxDart, -1);
  return fHeld && fStarted && pMixBuffers;
}

bool CDart::HeldStreamFits(ULONG ulCount, ULONG ulBufferSize, ULONG ulBits, ULONG ulRate,
                           ULONG ulTag, ULONG ulChannels, const MCI_MIX_WAVEEXT& Ext) {
  YM_GUARD("CDart::HeldStreamFits");
  CSem lock(hmtxDart, -1);
  if (!fHeld || !fStarted || !pMixBuffers || !fPlay) return false;
  if (ulBufferCount != ulCount || BufferParms.ulBufferSize != ulBufferSize) return false;
  const MCI_MIXSETUP_PARMS& m = MixSetupParms;
  if (m.ulBitsPerSample != ulBits || m.ulSamplesPerSec != ulRate || m.ulFormatTag != ulTag ||
      m.ulChannels != ulChannels)
    return false;
  if (ulTag != WAVE_FORMAT_EXTENSIBLE) return true;
  return WaveExt.ulStructLength == Ext.ulStructLength &&
         WaveExt.ulSubFormatTag == Ext.ulSubFormatTag && WaveExt.ulValidBits == Ext.ulValidBits &&
         WaveExt.ulChannelMask == Ext.ulChannelMask;
}

bool CDart::TakeHeldStream(CDart& from) {
  YM_GUARD("CDart::TakeHeldStream");
  {
    CSem lockFrom(from.hmtxDart, -1);
    CSem lockTo(hmtxDart, -1);
    if (!from.fHeld || !from.fStarted || !from.pMixBuffers || !from.usDeviceID) return false;
    if (usDeviceID || pMixBuffers || fStarted) return false;  // this one has a device of its own
    usDeviceID = from.usDeviceID.load();
    pMixBuffers = from.pMixBuffers;
    MixSetupParms = from.MixSetupParms;
    BufferParms = from.BufferParms;
    WaveExt = from.WaveExt;
    if (MixSetupParms.pExtendedInfo) MixSetupParms.pExtendedInfo = &WaveExt;
    ulBufferCount = from.ulBufferCount;
    ulCurrentBuffer = from.ulCurrentBuffer;
    fPlay = from.fPlay;
    fStarted = 1;
    fHeld = 1;
    cHeldBuffers = from.cHeldBuffers;
    tidCallback = from.tidCallback.load();
    cXruns = from.cXruns.load();
    ulLostFrames = from.ulLostFrames.load();
    for (ULONG ul = 0; ul < ulBufferCount; ++ul)
      __atomic_store_n(&pMixBuffers[ul].ulUserParm, reinterpret_cast<ULONG_PTR>(this), __ATOMIC_RELEASE);
    from.usDeviceID = 0;
    from.pMixBuffers = nullptr;
    from.fStarted = 0;
    from.fHeld = 0;
    from.cHeldBuffers = 0;
  }
  // An event routine that read the old owner before the change goes on to
  // this one; once none runs, the old owner may go.
  for (ULONG ul = 0; cPlayDispatches.load() && ul < YM_DART_CLOSE_TIMEOUT; ++ul) DosSleep(1);
  return true;
}

// Start of a taken stream (hmtxDart held): the held descriptors in the
// order they came back, each queued as it is filled.
void CDart::ResumeHeld() {
  YM_GUARD("CDart::ResumeHeld");
  if (!MixSetupParms.pmixWrite) return;
  CKeepPriority keep;  // the fills run on the caller, which stays as it is
  StreamStarts();
  const ULONG cHeld = cHeldBuffers;
  fHeld = 0;
  cHeldBuffers = 0;
  for (ULONG ul = 0; ul < cHeld; ++ul) {
    MCI_MIX_BUFFER& Next = pMixBuffers[ulCurrentBuffer];
    const ULONG cb = ReadHandler(Next.pBuffer, BufferParms.ulBufferSize);
    if (!fStarted || !pMixBuffers) return;  // the handler closed the device
    if (cb == 0 && fHoldAtEnd) {  // nothing to play in this source either
      fHeld = 1;
      cHeldBuffers = cHeld - ul;
      StreamHeld();
      return;
    }
    Next.ulFlags = cb ? 0 : MIX_BUFFER_EOS;
    Next.ulBufferLength = cb;
    const ULONG ulResult = MixSetupParms.pmixWrite(MixSetupParms.ulMixHandle, &Next, 1);
    if (ulResult & 0xFFFF) ThrowMciError("MIX_WRITE", ulResult);
    if (++ulCurrentBuffer >= ulBufferCount) ulCurrentBuffer = 0;
    if (!cb) return;  // the end of the stream is queued
  }
}

void CDart::EndHeldStream() {
  YM_GUARD("CDart::EndHeldStream");
  bool fQueued = false;
  {
    CSem lock(hmtxDart, -1);
    if (!fHeld || !fStarted || !pMixBuffers || !MixSetupParms.pmixWrite) return;
    MCI_MIX_BUFFER& Next = pMixBuffers[ulCurrentBuffer];
    Next.ulFlags = MIX_BUFFER_EOS;
    Next.ulBufferLength = 0;
    --cHeldBuffers;
    if (++ulCurrentBuffer >= ulBufferCount) ulCurrentBuffer = 0;
    fQueued = (MixSetupParms.pmixWrite(MixSetupParms.ulMixHandle, &Next, 1) & 0xFFFF) == 0;
  }
  // The end of the stream closes the device (EndOfStream on the mixer's
  // thread) once what was queued has played.
  for (ULONG ul = 0; fQueued && usDeviceID && ul < YM_DART_CLOSE_TIMEOUT / HOLD_WAIT_STEP_MS; ++ul)
    DosSleep(HOLD_WAIT_STEP_MS);
  Close();
}
