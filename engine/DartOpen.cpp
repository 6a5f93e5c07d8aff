// CDart::Open and CDart::Start: preparing the device and starting the
// stream.
#include <cstring>

#include "AudioPriority.h"
#include "Dart.h"
#include "Malloc.h"
#include "Sem.h"
#include "Trap.h"

// Brings the device from closed to ready and then sets the first buffers moving. Open prepares the
// mixer, the descriptors and the buffer memory in that order; Start needs all three, since it
// calls the pmixWrite or pmixRead entry in MixSetupParms on the descriptors in pMixBuffers. For
// playback, Start fills the buffers through ReadHandler on the calling thread and queues them in
// one write; for recording it hands them over to be filled. A stream taken from another owner
// skips Open and continues in ResumeHeld.
void CDart::Open(ULONG fPlayFlag, USHORT usIndex, ULONG ulBufferSize, ULONG ulBits, ULONG ulRate,
                 ULONG ulTag, ULONG ulChannels, ULONG ulConnector) {
  YM_GUARD("CDart::Open");
  if (usDeviceID || pMixBuffers || fStarted) Close();  // a second Open starts afresh
  WaitForCallbacks();  // none of an earlier stream may meet the new buffers
  fPlay = fPlayFlag;

  MCI_OPEN_PARMS OpenParms = {};
  ULONG ulOpenFlags = MCI_WAIT | MCI_OPEN_SHAREABLE;
  if (pszDeviceName) {
    OpenParms.pszDeviceType = const_cast<PSZ>(pszDeviceName);
  } else {
    // With MCI_OPEN_TYPE_ID this field carries a number, not a string: the index in the high word,
    // the type in the low word. An index of 2 gives 0x00020000 plus the type.
    OpenParms.pszDeviceType = reinterpret_cast<PSZ>(
        static_cast<ULONG_PTR>((static_cast<ULONG>(usIndex) << 16) | MCI_DEVTYPE_AUDIO_AMPMIX));
    ulOpenFlags |= MCI_OPEN_TYPE_ID;
  }
  SendOpenCommand(0, MCI_OPEN, ulOpenFlags, &OpenParms, "MCI_OPEN");
  // Stored at once, because Close goes by usDeviceID: it can then close the device even if a later
  // step here fails.
  usDeviceID = OpenParms.usDeviceID;

  MCI_GENERIC_PARMS GenericParms = {};
  SendCommand(usDeviceID, MCI_ACQUIREDEVICE, MCI_EXCLUSIVE_INSTANCE, &GenericParms, 0,
              "MCI_ACQUIREDEVICE");

  std::memset(&MixSetupParms, 0, sizeof MixSetupParms);
  MixSetupParms.ulBitsPerSample = ulBits;
  MixSetupParms.ulFormatTag = ulTag;
  MixSetupParms.ulSamplesPerSec = ulRate;
  MixSetupParms.ulChannels = ulChannels;
  MixSetupParms.ulDeviceType = MCI_DEVTYPE_WAVEFORM_AUDIO;
  MixSetupParms.ulFormatMode = fPlay ? MCI_PLAY_MODE : MCI_RECORD_MODE;
  MixSetupParms.pmixEvent = fPlay ? MixPlayHandler : MixRecordHandler;
  if (ulTag == WAVE_FORMAT_EXTENSIBLE && WaveExt.ulStructLength) MixSetupParms.pExtendedInfo = &WaveExt;
  SendOpenCommand(usDeviceID, MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, &MixSetupParms,
                  "MCI_MIXSETUP");

  // Descriptors with null buffer addresses. A count outside the mixer's
  // range gets one descriptor; the mixer then refuses the count.
  ULONG cDescriptors = ulBufferCount;
  if (cDescriptors == 0 || cDescriptors > YM_DART_MAX_BUFFERS) cDescriptors = 1;
  ULONG cb = cDescriptors * static_cast<ULONG>(sizeof(MCI_MIX_BUFFER));
  pMixBuffers = static_cast<PMCI_MIX_BUFFER>(YmMalloc(nullptr, cb));
  std::memset(pMixBuffers, 0, cb);

  MixSetupParms.ulBufferSize = ulBufferSize;
  std::memset(&BufferParms, 0, sizeof BufferParms);
  BufferParms.ulStructLength = sizeof BufferParms;
  BufferParms.ulNumBuffers = ulBufferCount;
  BufferParms.ulBufferSize = ulBufferSize;
  BufferParms.pBufList = pMixBuffers;

  CSem lock(hmtxDart, -1);
  SendCommand(usDeviceID, MCI_BUFFER, MCI_WAIT | MCI_ALLOCATE_MEMORY, &BufferParms, 0,
              "MCI_BUFFER");
  for (ULONG ul = 0; ul < ulBufferCount; ++ul) {
    // The event routine finds its object through this field; TakeHeldStream rewrites it when the
    // stream changes owner.
    pMixBuffers[ul].ulUserParm = reinterpret_cast<ULONG_PTR>(this);
    if (pMixBuffers[ul].pBuffer) std::memset(pMixBuffers[ul].pBuffer, 0x80, ulBufferSize);
  }
  if (!fPlay) {
    ConnectHandler();
    MCI_CONNECTOR_PARMS ConnectorParms = {};
    // Clears the top bit: 0x80000003 is sent as type 3.
    ConnectorParms.ulConnectorType = ulConnector & 0x7FFFFFFFu;
    ConnectorParms.ulConnectorIndex = 0;
    SendCommand(usDeviceID, MCI_CONNECTOR, MCI_WAIT | MCI_ENABLE_CONNECTOR | MCI_CONNECTOR_TYPE,
                &ConnectorParms, 0, "MCI_CONNECTOR");
  }
  // Set after the buffers are allocated: Close sends the stop and the buffer release only when
  // this is set.
  fStarted = 1;
}

void CDart::Start() {
  YM_GUARD("CDart::Start");
  CSem lock(hmtxDart, -1);
  // Tested before ulCurrentBuffer is reset, since the held descriptors begin at that index.
  if (fHeld && pMixBuffers && fPlay) {  // a taken stream goes on
    ResumeHeld();
    return;
  }
  ulCurrentBuffer = 0;
  if (!pMixBuffers) return;  // not open
  ULONG ulResult = 0;
  if (fPlay) {
    if (!MixSetupParms.pmixWrite) return;  // debug mode: no mixer
    CKeepPriority keep;  // the fills run on the caller, which stays as it is
    StreamStarts();
    ULONG cQueued = ulBufferCount;
    for (ULONG ul = 0; ul < ulBufferCount; ++ul) {
      ULONG cb = ReadHandler(pMixBuffers[ul].pBuffer, BufferParms.ulBufferSize);
      if (!pMixBuffers) return;  // the handler closed the device
      // With four buffers and a source that ends after two, ul is 2: two are queued, two are held,
      // and ResumeHeld later goes on at index 2.
      if (cb == 0 && fHoldAtEnd && fStarted) {  // shorter than the queue: held at once
        fHeld = 1;
        cHeldBuffers = ulBufferCount - ul;
        ulCurrentBuffer = ul;
        cQueued = ul;
        StreamHeld();
        break;
      }
      pMixBuffers[ul].ulBufferLength = cb;
      // A buffer with data is also marked as the last one if the handler cleared fStarted while
      // filling it.
      if (cb && fStarted) {
        pMixBuffers[ul].ulFlags = 0;
      } else {
        pMixBuffers[ul].ulFlags = MIX_BUFFER_EOS;
        break;
      }
    }
    // Nothing is written when the very first fill was held; ulResult then stays 0.
    if (cQueued) ulResult = MixSetupParms.pmixWrite(MixSetupParms.ulMixHandle, pMixBuffers, cQueued);
    if (ulResult & 0xFFFF) ThrowMciError("MIX_WRITE", ulResult);
  } else {
    if (!MixSetupParms.pmixRead) return;
    ulResult = MixSetupParms.pmixRead(MixSetupParms.ulMixHandle, pMixBuffers, ulBufferCount);
    if (ulResult & 0xFFFF) ThrowMciError("MIX_READ", ulResult);
  }
}
