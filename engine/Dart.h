// CDart: one audio device of the media control interface, driven through
// its direct audio mixer. Open opens the amplifier-mixer device by index,
// sets up the mixer for a sample format and allocates its buffers; Start
// hands all buffers to the mixer at once; from then on the mixer calls back
// on its own thread for every completed buffer, and the buffer is handed to
// the derived class (ReadHandler fills a play buffer, WriteHandler consumes
// a recorded one) and re-queued round-robin. Pause, Resume and Close control
// the stream; SetVolume, GetVolume and the master volume operations the
// levels.
//
// Locking: hmtxDart is held for every mixer callback and by Open (from the
// buffer allocation on), Start, Pause and Close, so that a buffer is never
// refilled while the device is started or torn down. Close waits at most
// 10 s for it. A callback that would wait for it while Close runs returns
// instead; Close frees the descriptors only once the mixer has seen the
// running callback return (bounded: descriptors that a hung callback may
// still read are left allocated). Pause called on the callback thread moves itself to a new
// thread, because a waiting command there would block the mixer.
//
// Errors: commands sent through SendCommand throw a CString
// "LABEL:\nError CODE: TEXT\n" when the low 16 bits of the result are not 0.
// Pause, Resume, Close and the master volume ignore the results; Close never
// throws and may be called any number of times.
//
// Constructed with fNoCommands set (the run's "/debug") no command is sent
// at all: Open prepares nothing and Start queues nothing.
//
// Holding a playback (files of one format one after the other on one
// stream): with fHoldAtEnd set, a ReadHandler that returns 0 does not end
// the stream. The buffers that come back are kept unfilled (StreamHeld
// tells the owner once) while the device plays what is queued; another
// object takes the stream with TakeHeldStream and its Start fills and queues
// the kept buffers, so that its first bytes follow the last ones directly;
// EndHeldStream plays out what is queued and closes. The event routines find
// the owner in every descriptor's user word, which TakeHeldStream rewrites;
// a routine that found the old owner goes on to the new one. Lock order: the
// giving object's hmtxDart before the taking one's.
//
// A derived class closes the device in its own destructor, so that no
// callback reaches it while it is being destroyed. The destructor (and a
// new Open) waits for event routines that were still on their way in when
// the stream was stopped.
#pragma once

#include <atomic>

#include "os2cp.h"
#include "os2mci.h"

enum : ULONG {
  YM_DART_ERROR_TEXT_SIZE = 260,   // buffer for mciGetErrorString
  YM_DART_CLOSE_TIMEOUT = 10000,   // ms Close waits for hmtxDart
  YM_DART_PAUSE_STACK = 32768,     // stack of the pause thread
  YM_DART_MAX_BUFFERS = 1024,      // the mixer's limit of buffers
  YM_DART_NO_MASTER = 0xFFFFFFFFu, // GetMasterVolume: the device has no master volume
};

class CDart {
 public:
  // fNoDevice 1: no command reaches a device ("/debug").
  explicit CDart(ULONG fNoDevice = 0);
  virtual ~CDart() noexcept(false);  // a killed thread may end here
  CDart(const CDart&) = delete;
  CDart& operator=(const CDart&) = delete;

  // ------------------------------------------------- virtual operations
  // The last buffer of a playback has been played; also called by the
  // recorder to end a run. Default: Close.
  virtual void EndOfStream();
  // The mixer lost the device and could not open it again: the stream is
  // over; pszReason says why. Default: EndOfStream.
  virtual void DeviceLost(PCSZ pszReason);
  // Called by Open when recording, just before the input is selected.
  virtual void ConnectHandler();
  // Consumes one recorded buffer; the result goes back to the mixer.
  // Default: 0.
  virtual ULONG WriteHandler(PVOID pData, ULONG cbData);
  // Fills one play buffer and returns the bytes to play; 0: no more data.
  // Default: 0.
  virtual ULONG ReadHandler(PVOID pBuffer, ULONG cbBuffer);
  // Called by Start (hmtxDart held) before it fills a playback's buffers: a
  // new device stream begins. Default: nothing.
  virtual void StreamStarts();
  // Called (hmtxDart held; on the mixer's thread, or in Start for a source
  // shorter than the queue) when the stream is held at the end of the data.
  // Default: nothing.
  virtual void StreamHeld();

  // ---------------------------------------------------------- commands
  // Sends one command; a result whose low 16 bits are not 0 is thrown as a
  // CString "pszLabel:\nError RESULT: TEXT\n". Nothing is sent in debug mode.
  void SendCommand(USHORT usDevice, USHORT usMessage, ULONG ulFlags, PVOID pParms,
                   USHORT usUserParm, PCSZ pszLabel);
  // Opens and prepares the device: fPlayFlag 1 plays, 0 records; device
  // index, buffer size in bytes, bits per sample, samples per second, format
  // tag, channels, connector type (recording; bit 31 marks a number given
  // literally and is cleared). ulBufferCount must be set before. Throws the
  // failing command's text.
  void Open(ULONG fPlayFlag, USHORT usIndex, ULONG ulBufferSize, ULONG ulBits, ULONG ulRate,
            ULONG ulTag, ULONG ulChannels, ULONG ulConnector);
  // Fills (playing) and queues all buffers; the stream starts.
  void Start();
  void Pause();
  void Resume();
  // Playing: the frames of the current stream that have sounded (mod 2^32);
  // 0 while no device is open.
  ULONG HeardFrames() const;
  // A seek while playing: DropQueued stops the stream, dropping what the
  // mixer and the device hold; Requeue fills and queues all buffers from
  // the (new) position, paused first when fPaused. Neither does anything
  // while no playback is open; Requeue throws as Start does.
  void DropQueued();
  void Requeue(ULONG fPaused);
  // Stops and releases everything; never throws; only the first call of a
  // series does work.
  void Close() noexcept(false);  // a killed thread may end here

  // A held playback (see above). IsHeld: the stream is held now.
  // HeldStreamFits: it is set up for ulCount buffers of ulBufferSize bytes
  // in that format (with tag 0xFFFE also that extension). TakeHeldStream:
  // takes the held stream of `from` (which is then closed); false when it
  // holds none; Start then resumes it. EndHeldStream: the queued buffers play
  // to their end, then the device closes (bounded wait; nothing is queued
  // while none is held).
  bool IsHeld();
  bool HeldStreamFits(ULONG ulCount, ULONG ulBufferSize, ULONG ulBits, ULONG ulRate, ULONG ulTag,
                      ULONG ulChannels, const MCI_MIX_WAVEEXT& Ext);
  bool TakeHeldStream(CDart& from);
  void EndHeldStream();

  // Playing volume (playing) or recording gain (recording), percent.
  void SetVolume(ULONG ulPercent);
  // The same quantity, 0 to 255.
  ULONG GetVolume();
  // The system master volume, percent; results are ignored, except that
  // GetMasterVolume answers YM_DART_NO_MASTER when the device has none.
  void SetMasterVolume(ULONG ulPercent);
  ULONG GetMasterVolume();

  // The mixer's event routines: they find the object in the buffer's user
  // word, hold hmtxDart and dispatch.
  static LONG MixRecordHandler(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags);
  static LONG MixPlayHandler(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags);
  // Takes the mixer's counts from a completed buffer; true when the buffer
  // says the device is lost.
  bool TakeStreamState(ULONG ulStatus, const MCI_MIX_BUFFER& Buffer, ULONG ulFlags);
  // DeviceLost with the text of the mixer's reason code.
  void DeviceLostBy(ULONG ulReason);
  // Re-queue the next descriptor round-robin (recording), refill and
  // re-queue it (playing).
  void RecordHandler();
  void PlayHandler(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags);

  // -------------------------------------------------------------- fields
  const ULONG fNoCommands;          // no command is sent ("/debug")
  PMCI_MIX_BUFFER pMixBuffers;      // ulBufferCount descriptors, from Open to Close
  MCI_MIXSETUP_PARMS MixSetupParms;
  MCI_BUFFER_PARMS BufferParms;
  MCI_MIX_WAVEEXT WaveExt;          // set by the owner before Open for tag 0xFFFE; length 0 = none
  std::atomic<TID> tidCallback;     // thread of the latest mixer callback
  TID tidClosedBy;                  // the mixer's thread when it closed the device itself
  ULONG ulBufferCount;              // set by the owner before Open
  PCSZ pszDeviceName = nullptr;     // set by the owner before Open: the device by name, not index
  ULONG ulCurrentBuffer;            // next descriptor to hand back, 0..count-1
  std::atomic<USHORT> usDeviceID;   // 0 while no device is open
  ULONG fStarted;                   // 1 from a successful Open until Close
  ULONG fPlay;                      // 1 playing, 0 recording
  std::atomic<ULONG> fHoldAtEnd{0}; // set by the owner: hold the stream at the end of the data
  ULONG fHeld = 0;                  // the stream is held (under hmtxDart)
  ULONG cHeldBuffers = 0;           // held: descriptors back from the mixer, from ulCurrentBuffer on
  HMTX hmtxDart;                    // serialises callbacks, Open, Start, Pause, Close
  std::atomic<ULONG> cPauseThreads; // pause threads that may still use the object
  std::atomic<ULONG> cCallbacks;    // event routines inside the object
  std::atomic<ULONG> cClosing;      // Close calls under way: a waiting event routine gives up
  std::atomic<ULONG> cXruns;        // underruns/overruns (and device gaps) so far, from the mixer
  std::atomic<ULONG> ulLostFrames;  // frames lost so far, from the mixer

 private:
  // The pause thread: Pause from outside the mixer's callback thread.
  static void PauseThread(CDart* pDart);
  // Refills descriptor ulCurrentBuffer and gives it to the mixer; false
  // when the stream is held instead (the descriptor waits).
  bool Refill();
  // The event routine of a playback for the owner found in the descriptor;
  // true when the stream went to another owner meanwhile (dispatch again).
  bool PlayEvent(ULONG ulStatus, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags);
  // Start of a taken stream: fills and queues the held descriptors.
  void ResumeHeld();
  // Play event routines under way in the process (counted before the owner
  // is read from the descriptor), so that a stream's old owner is left alone
  // once none that read it can still run.
  static std::atomic<ULONG> cPlayDispatches;
  // Waits (at most the Close time-out) until no event routine of an earlier
  // stream is inside the object: one that waited for hmtxDart while Close
  // stopped the stream may still be running after Close.
  void WaitForCallbacks();
  // Sends a command whose result is ignored (nothing in debug mode).
  ULONG SendDirect(USHORT usDevice, USHORT usMessage, ULONG ulFlags, PVOID pParms) const;
  // Throws the text of an MCI result, formatted with the label.
  [[noreturn]] static void ThrowMciError(PCSZ pszLabel, ULONG ulResult);
  // A device given by name that does not open: one line with the name, the
  // reason and where the names are listed.
  [[noreturn]] void ThrowDeviceError(ULONG ulResult) const;
  // SendCommand for the steps that open the device: with a device name its
  // failure is ThrowDeviceError.
  void SendOpenCommand(USHORT usDevice, USHORT usMessage, ULONG ulFlags, PVOID pParms, PCSZ pszLabel);
};
