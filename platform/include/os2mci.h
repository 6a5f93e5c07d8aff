// Media control interface of the platform layer: the modules MDM (media
// control, the audio mixer) and MCIAPI (whole-file play), loaded at run time.
//
// The program never links against these modules: it loads "MDM" and "MCIAPI"
// with DosLoadModule and finds the entry points below by name. The typedefs
// PFNMCI... give the type of each entry point for DosQueryProcAddr.
//
// Devices. One device type exists: the amplifier-mixer (9), opened by its
// device-type number with the device index in the high 16 bits:
// pszDeviceType = (PSZ)(ULONG_PTR)((index << 16) | MCI_DEVTYPE_AUDIO_AMPMIX).
// A device may also be opened by name: MCI_OPEN without MCI_OPEN_TYPE_ID
// takes pszDeviceType as one ENTRY (below), for example "plughw:1" or
// "pulse"; the index list is not consulted then.
// Index 0 is ALSA's "default" PCM. The platform setting SONILO_AUDIO_DEVICES
// lists the devices per index, separated by ";"; when it is set, its entry 0
// replaces "default":
//
//   SONILO_AUDIO_DEVICES="ENTRY;ENTRY;..."
//   ENTRY := ALSA-PCM-NAME                 e.g. "hw:0", "plughw:1,0", "null"
//          | "sim:" [OPTION {"," OPTION}]  the simulated device
//   OPTION := "play=" FILE       playback is written to FILE (raw bytes as the
//                                mixer got them, after volume), created anew;
//                                without play= playback goes nowhere
//           | "capture=" SOURCE  SOURCE is "silence" (the default), "sine:HZ"
//                                (a sine of HZ at half scale on every channel),
//                                "counter" (see below) or a FILE of raw bytes
//           | "loop=" 0|1        1: a capture FILE starts over at its end;
//                                0 (default): capture ends with the file
//           | "pace=" real|fast  real (default): buffers take their duration
//                                (bytes / (rate * channels * bytes per
//                                sample)) on the monotonic clock; fast: as
//                                fast as the caller goes, no underrun or
//                                overrun ever happens
//   FILE names cannot contain "," or ";".
//   An index at or beyond the number of entries fails at MCI_OPEN.
//
// Counter pattern: the capture stream, regardless of its format, is a
// sequence of 32-bit little-endian words; the word at stream byte offset 4*k
// holds k (so stream byte b is byte b % 4 of the little-endian number b / 4).
// A recording that lost, repeated or reordered data breaks the sequence.
//
// Trace. SONILO_AUDIO_TRACE=FILE appends one line per device event to FILE:
//   SECONDS DEVICE EVENT [KEY=VALUE ...]
// SECONDS is the monotonic clock with 6 decimals, DEVICE the MCI device ID.
// Events: open (index, name), setup (mode play|record, rate, channels, bits,
// tag), buffers (count, size), start, done (len, flags, status: one per
// completed buffer), pause, resume, underrun, overrun (frames lost),
// end (the end-of-stream buffer was played), stop, close (lost frames).
//
// Error codes. Every failing call returns a code whose low 16 bits are an
// MCIERR_ value (not 0); the high 16 bits hold the device index + 1 when a
// device-specific text (for example why ALSA could not open a device) is kept
// for it. mciGetErrorString turns any such code into its text.
#pragma once

#include "os2def.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONG HWND;  // callback windows do not exist here; always 0

// ---------------------------------------------------------------- messages
#define MCI_OPEN 1
#define MCI_CLOSE 2
#define MCI_PLAY 4
#define MCI_STOP 6
#define MCI_PAUSE 7
#define MCI_STATUS 10
#define MCI_SET 12
#define MCI_RECORD 14
#define MCI_ACQUIREDEVICE 23
#define MCI_MASTERAUDIO 25
#define MCI_CONNECTOR 28
#define MCI_RESUME 29
#define MCI_BUFFER 62
#define MCI_MIXSETUP 63

// ---------------------------------------------------------- common flags
#define MCI_NOTIFY 0x00000001u  // not supported: no callback windows
#define MCI_WAIT 0x00000002u

// MCI_OPEN
#define MCI_OPEN_ELEMENT 0x00000100u
#define MCI_OPEN_ALIAS 0x00000200u
#define MCI_OPEN_TYPE_ID 0x00001000u
#define MCI_OPEN_SHAREABLE 0x00002000u
#define MCI_DEVTYPE_WAVEFORM_AUDIO 7
#define MCI_DEVTYPE_AUDIO_AMPMIX 9

// MCI_ACQUIREDEVICE
#define MCI_ACQUIRE_QUEUE 0x00000004u
#define MCI_EXCLUSIVE 0x00000100u
#define MCI_EXCLUSIVE_INSTANCE 0x00000200u

// MCI_MIXSETUP
#define MCI_MIXSETUP_INIT 0x00010000u
#define MCI_MIXSETUP_DEINIT 0x00020000u
#define MCI_MIXSETUP_QUERYMODE 0x00040000u

// MCI_BUFFER
#define MCI_ALLOCATE_MEMORY 0x00040000u
#define MCI_DEALLOCATE_MEMORY 0x00080000u

// MCI_CONNECTOR
#define MCI_ENABLE_CONNECTOR 0x00000100u
#define MCI_DISABLE_CONNECTOR 0x00000200u
#define MCI_QUERY_CONNECTOR_STATUS 0x00000400u
#define MCI_CONNECTOR_TYPE 0x00000800u
#define MCI_CONNECTOR_INDEX 0x00001000u
// connector types (the numbers of the "/src" names)
#define MCI_MIDI_STREAM_CONNECTOR 1
#define MCI_CD_STREAM_CONNECTOR 2
#define MCI_WAVE_STREAM_CONNECTOR 3
#define MCI_AMP_STREAM_CONNECTOR 4
#define MCI_XA_STREAM_CONNECTOR 5
#define MCI_HEADPHONES_CONNECTOR 6
#define MCI_SPEAKERS_CONNECTOR 7
#define MCI_MICROPHONE_CONNECTOR 8
#define MCI_LINE_IN_CONNECTOR 9
#define MCI_LINE_OUT_CONNECTOR 10
#define MCI_VIDEO_IN_CONNECTOR 11
#define MCI_VIDEO_OUT_CONNECTOR 12
#define MCI_PHONE_SET_CONNECTOR 13
#define MCI_PHONE_LINE_CONNECTOR 14
#define MCI_AUDIO_IN_CONNECTOR 15
#define MCI_AUDIO_OUT_CONNECTOR 16
#define MCI_UNIVERSAL_CONNECTOR 17
#define MCI_INTERNAL_AUDIO_CONNECTOR 18
#define MCI_MIDI_IN_CONNECTOR 19
#define MCI_MIDI_OUT_CONNECTOR 20
#define MCI_NULL_CONNECTOR 21

// MCI_SET (with MCI_SET_AUDIO: ulAudio selects the channels, ulLevel the
// percentage 0..100)
#define MCI_SET_AUDIO 0x00001000u
#define MCI_SET_VOLUME 0x00080000u
#define MCI_AMP_SET_GAIN 0x01000000u
#define MCI_SET_AUDIO_ALL 0

// MCI_STATUS
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_STATUS_POSITION 1       // ulReturn: frames of the playing stream heard so far (mod 2^32)
#define MCI_STATUS_VOLUME 8         // ulReturn: left % in bits 0-15, right % in 16-31
#define MCI_AMP_STATUS_GAIN 0x1004  // ulReturn: gain %

// MCI_MASTERAUDIO
#define MCI_MASTERVOL 0x00001000u
#define MCI_QUERYCURRENTSETTING 0x00008000u

// ------------------------------------------------------------ the mixer
// mixer buffer flags (ulFlags) and event flags
#define MIX_BUFFER_EOS 0x00000001u
#define MIX_READ_COMPLETE 0x00000001u
#define MIX_WRITE_COMPLETE 0x00000002u
#define MIX_STREAM_ERROR 0x00000080u
// ulFormatMode of the mixer set-up
#define MCI_PLAY_MODE MCI_PLAY
#define MCI_RECORD_MODE MCI_RECORD
// format tags
#define MCI_WAVE_FORMAT_PCM 0x0001
#define MCI_WAVE_FORMAT_ALAW 0x0006
#define MCI_WAVE_FORMAT_MULAW 0x0007
#define DATATYPE_MULAW 0x0101
#define DATATYPE_ALAW 0x0102
#define DATATYPE_ADPCM_AVC 0x0103  // carries 16-bit linear samples here
#define MCI_WAVE_FORMAT_IEEE_FLOAT 0x0003  // 32 or 64 bits, playing only
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE  // PCM, or the sub-format that MCI_MIX_WAVEEXT names
// event status after a playback underrun (with MIX_STREAM_ERROR)
#define ERROR_DEVICE_UNDERRUN 5627
// event status when the device was lost and could not be opened again
// within 10 s (with MIX_STREAM_ERROR; the buffer carries no data, the stream
// has ended, and ulReserved2 holds an error code whose text from
// mciGetErrorString says why)
#define ERROR_DEVICE_LOST 5628

// One mixer buffer. MCI_BUFFER fills ulStructLength, pBuffer and
// ulBufferLength; the caller owns ulFlags and ulUserParm. On a completed
// recording buffer the mixer sets ulBufferLength to the bytes filled and
// ulTime (both directions) to the stream position in milliseconds. On every
// completed buffer ulReserved1 receives the underruns or overruns (a device
// that was lost and opened again counts as one) of the device so far, and
// ulReserved2 the frames lost so far (capture: overruns and device gaps;
// playback: device gaps; see ERROR_DEVICE_LOST for the one exception).
typedef struct _MCI_MIX_BUFFER {
  ULONG ulStructLength;
  PVOID pBuffer;
  ULONG ulBufferLength;
  ULONG ulFlags;       // MIX_BUFFER_EOS marks the last play buffer
  ULONG_PTR ulUserParm;
  ULONG ulTime;
  ULONG ulReserved1;
  ULONG ulReserved2;
} MCI_MIX_BUFFER, *PMCI_MIX_BUFFER;

// The mixer's write (playback) and read (recording) routines: queue
// ulNumBuffers descriptors, in order. The first call starts the stream.
// Returns 0 or an MCIERR_ code (nothing is queued then).
typedef ULONG (*PMIXERPROC)(ULONG ulHandle, PMCI_MIX_BUFFER pBuffer, ULONG ulNumBuffers);
// The caller's event routine, called on the mixer's thread (a layer thread
// with its own thread ID) once per completed buffer, never while the module
// holds a lock: MIX_WRITE_COMPLETE (status 0) after the buffer's data is in
// the device (for a MIX_BUFFER_EOS buffer: after the device played
// everything); MIX_STREAM_ERROR | MIX_WRITE_COMPLETE with status
// ERROR_DEVICE_UNDERRUN for a play buffer written after an underrun (its data
// is played all the same); MIX_READ_COMPLETE with a filled recording buffer.
// Buffers queued after an end-of-stream buffer are dropped unplayed. The
// routine may queue buffers and send any command, including MCI_STOP and
// MCI_CLOSE, to its own device. No event starts after MCI_STOP returns; an
// event routine already running when another thread sends MCI_STOP or
// MCI_CLOSE is waited for up to 200 ms (it may be waiting for a lock of that
// thread), and its buffer can no longer be queued. MCI_BUFFER with
// MCI_DEALLOCATE_MEMORY from another thread waits up to 2 s for it and fails
// with MCIERR_DEVICE_NOT_READY while it still runs: the descriptors must then
// stay valid, since the routine may still read its own.
typedef LONG (*PMIXEREVENT)(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags);

// ------------------------------------------------------ parameter blocks
typedef struct _MCI_GENERIC_PARMS {
  HWND hwndCallback;
} MCI_GENERIC_PARMS, *PMCI_GENERIC_PARMS;

typedef struct _MCI_OPEN_PARMS {
  HWND hwndCallback;
  USHORT usDeviceID;   // out
  USHORT usReserved0;
  PSZ pszDeviceType;   // with MCI_OPEN_TYPE_ID: (index << 16) | 9, as a number
  PSZ pszElementName;
  PSZ pszAlias;
} MCI_OPEN_PARMS, *PMCI_OPEN_PARMS;

typedef struct _MCI_MIXSETUP_PARMS {
  HWND hwndCallback;
  ULONG ulBitsPerSample;
  ULONG ulFormatTag;
  ULONG ulSamplesPerSec;
  ULONG ulChannels;
  ULONG ulFormatMode;   // MCI_PLAY (4) or MCI_RECORD (14)
  ULONG ulDeviceType;   // MCI_DEVTYPE_WAVEFORM_AUDIO
  ULONG ulMixHandle;    // out
  PMIXERPROC pmixWrite; // out
  PMIXERPROC pmixRead;  // out
  PMIXEREVENT pmixEvent;
  PVOID pExtendedInfo;
  ULONG ulBufferSize;   // out: a proposal (about 50 ms)
  ULONG ulNumBuffers;   // out: a proposal
} MCI_MIXSETUP_PARMS, *PMCI_MIXSETUP_PARMS;

// What MCI_MIXSETUP_PARMS.pExtendedInfo may point to for format tag 0xFFFE
// (without it, 0xFFFE is PCM): the sub-format's tag (1 PCM, 3 IEEE float),
// the valid bits of each container (0: all) and the speaker positions of the
// channels (0: none given), which the device's channel map follows.
typedef struct _MCI_MIX_WAVEEXT {
  ULONG ulStructLength;  // sizeof(MCI_MIX_WAVEEXT)
  ULONG ulSubFormatTag;
  ULONG ulValidBits;
  ULONG ulChannelMask;
} MCI_MIX_WAVEEXT, *PMCI_MIX_WAVEEXT;

typedef struct _MCI_BUFFER_PARMS {
  HWND hwndCallback;
  ULONG ulStructLength;
  ULONG ulNumBuffers;   // 1..1024
  ULONG ulBufferSize;   // bytes per buffer, one device period
  ULONG ulMinToStart;
  ULONG ulSrcStart;
  ULONG ulTgtStart;
  PVOID pBufList;       // array of ulNumBuffers MCI_MIX_BUFFER
} MCI_BUFFER_PARMS, *PMCI_BUFFER_PARMS;

typedef struct _MCI_CONNECTOR_PARMS {
  HWND hwndCallback;
  ULONG ulReturn;
  ULONG ulConnectorType;
  ULONG ulConnectorIndex;
} MCI_CONNECTOR_PARMS, *PMCI_CONNECTOR_PARMS;

typedef struct _MCI_SET_PARMS {
  HWND hwndCallback;
  ULONG ulTimeFormat;
  ULONG ulSpeedFormat;
  ULONG ulAudio;
  ULONG ulLevel;
  ULONG ulOver;
  ULONG ulItem;
  ULONG ulValue;
} MCI_SET_PARMS, *PMCI_SET_PARMS, MCI_AMP_SET_PARMS, *PMCI_AMP_SET_PARMS;

typedef struct _MCI_STATUS_PARMS {
  HWND hwndCallback;
  ULONG ulReturn;
  ULONG ulItem;
  ULONG ulValue;
} MCI_STATUS_PARMS, *PMCI_STATUS_PARMS;

typedef struct _MCI_MASTERAUDIO_PARMS {
  HWND hwndCallback;
  ULONG ulReturn;       // out (query): master volume %
  ULONG ulMasterVolume; // in (set): master volume %
} MCI_MASTERAUDIO_PARMS, *PMCI_MASTERAUDIO_PARMS;

// ---------------------------------------------------------- error codes
#define MCIERR_SUCCESS 0
#define MCIERR_BASE 5000
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_PARAM_OVERFLOW (MCIERR_BASE + 12)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_INTERNAL (MCIERR_BASE + 21)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_UNSUPPORTED_FLAG (MCIERR_BASE + 30)
#define MCIERR_INVALID_BUFFER (MCIERR_BASE + 40)
#define MCIERR_INVALID_ITEM_FLAG (MCIERR_BASE + 44)
#define MCIERR_INVALID_CONNECTOR_TYPE (MCIERR_BASE + 46)
#define MCIERR_INVALID_MODE (MCIERR_BASE + 50)
#define MCIERR_UNSUPP_FORMAT_TAG (MCIERR_BASE + 51)
#define MCIERR_UNSUPP_BITSPERSAMPLE (MCIERR_BASE + 52)
#define MCIERR_UNSUPP_SAMPLESPERSEC (MCIERR_BASE + 53)
#define MCIERR_UNSUPP_CHANNELS (MCIERR_BASE + 54)
#define MCIERR_SEQUENCE (MCIERR_BASE + 60)    // command out of order
#define MCIERR_INVALID_FILE (MCIERR_BASE + 61)

// ------------------------------------------------------- entry points
// MDM
// mciSendCommand: one command to an open device (MCI_OPEN: device 0). The
// commands, flags and blocks accepted are exactly those above; MCI_NOTIFY
// and unknown flags are refused. Safe with any device ID and block pointer
// that is null or points to a block of the message's type.
ULONG mciSendCommand(USHORT usDeviceID, USHORT usMessage, ULONG ulParam1, PVOID pParam2,
                     USHORT usUserParm);
// mciGetErrorString: the text of an error code, cut to usLength - 1 bytes and
// always terminated. 0, or MCIERR_OUTOFRANGE for a code it does not know (the
// buffer then says so), MCIERR_MISSING_PARAMETER / MCIERR_PARAM_OVERFLOW for
// a null buffer or a length of 0.
ULONG mciGetErrorString(ULONG ulError, PSZ pszBuffer, USHORT usLength);
// The other entry points exist so that every name can be found; they return
// MCIERR_UNSUPPORTED_FUNCTION (the BOOL ones FALSE, mciGetDeviceID 0).
ULONG mciSendString(PSZ pszCommand, PSZ pszReturn, USHORT usReturnLength, HWND hwndCallback,
                    USHORT usUserParm);
ULONG mciDeleteGroup(USHORT usGroupID);
BOOL mciSetSysValue(USHORT iSysValue, PVOID pValue);
BOOL mciQuerySysValue(USHORT iSysValue, PVOID pValue);
ULONG mciPlayResource(HWND hwndOwner, HMODULE hmod, ULONG resType, ULONG idRes, ULONG ulFlags,
                      PSZ pszTitle, HWND hwndViewport);
ULONG mciQueryDefaultConnections(USHORT usDeviceID, PVOID pConnections, PULONG pulConnections);
ULONG mciQueryConnections(USHORT usDeviceID, PVOID pConnections, PULONG pulConnections);
USHORT mciGetDeviceID(PSZ pszName);
ULONG mciDefaultConnection(PSZ pszDevice, ULONG ulFlags, PSZ pszToDevice, PVOID pConnectType,
                           ULONG ulParm);
ULONG mciConnection(USHORT usDeviceID, ULONG ulFlags, USHORT usToDeviceID, PVOID pConnectType,
                    ULONG ulParm);
ULONG mciMakeGroup(PUSHORT pusDeviceGroupID, USHORT usDeviceCount, PUSHORT ausDeviceList,
                   ULONG ulFlags, ULONG ulMMTime);

// MCIAPI
// mciPlayFile: plays the PCM, mu-law or A-law WAV file pszFile on device
// index 0 and returns when it has been played (0), or an error code
// (MCIERR_FILE_NOT_FOUND, MCIERR_INVALID_FILE, or the device's). The
// windows and ulFlags are not used.
ULONG mciPlayFile(HWND hwndOwner, PSZ pszFile, ULONG ulFlags, PSZ pszTitle, HWND hwndViewport);
// mciRecordAudioFile: recording needs an interactive dialog that does not
// exist here; MCIERR_UNSUPPORTED_FUNCTION.
ULONG mciRecordAudioFile(HWND hwndOwner, PSZ pszFile, PSZ pszTitle, ULONG ulFlags);

typedef ULONG (*PFNMCISENDCOMMAND)(USHORT, USHORT, ULONG, PVOID, USHORT);
typedef ULONG (*PFNMCIGETERRORSTRING)(ULONG, PSZ, USHORT);
typedef ULONG (*PFNMCISENDSTRING)(PSZ, PSZ, USHORT, HWND, USHORT);
typedef ULONG (*PFNMCIDELETEGROUP)(USHORT);
typedef BOOL (*PFNMCISETSYSVALUE)(USHORT, PVOID);
typedef BOOL (*PFNMCIQUERYSYSVALUE)(USHORT, PVOID);
typedef ULONG (*PFNMCIPLAYRESOURCE)(HWND, HMODULE, ULONG, ULONG, ULONG, PSZ, HWND);
typedef ULONG (*PFNMCIQUERYDEFAULTCONNECTIONS)(USHORT, PVOID, PULONG);
typedef ULONG (*PFNMCIQUERYCONNECTIONS)(USHORT, PVOID, PULONG);
typedef USHORT (*PFNMCIGETDEVICEID)(PSZ);
typedef ULONG (*PFNMCIDEFAULTCONNECTION)(PSZ, ULONG, PSZ, PVOID, ULONG);
typedef ULONG (*PFNMCICONNECTION)(USHORT, ULONG, USHORT, PVOID, ULONG);
typedef ULONG (*PFNMCIMAKEGROUP)(PUSHORT, USHORT, PUSHORT, ULONG, ULONG);
typedef ULONG (*PFNMCIPLAYFILE)(HWND, PSZ, ULONG, PSZ, HWND);
typedef ULONG (*PFNMCIRECORDAUDIOFILE)(HWND, PSZ, PSZ, ULONG);

#ifdef __cplusplus
}
#endif
