// CRecord: the recorder/player. One object performs a whole run, a
// recording or a playback. It derives from the device wrapper CDart and
// supplies its data operations: WriteHandler consumes recorded buffers (the
// record path), ReadHandler fills play buffers (the play path),
// EndOfStream ends the run.
//
// All fields are public: the console threads (panel, level meter) read
// them; the keyboard and mouse threads change the run only through the
// commands of CRecordControl (RecordControl.h). Single 32-bit words that several
// threads read and write (fEnded, fNewFile, fPaused, the volumes, the level
// peaks, the result) are atomic and taken without a lock.
//
// What the run asks of the screen and the console (the position fields, the
// level bars, the resampler's read-out, the key and mouse threads) goes
// through its view (RecordView.h), which the console implements.
//
// The members are implemented in several files, one concept each:
//   engine/Record.cpp        construction, destruction, RecordExit, WaitForWriter
//   engine/RecordOpen.cpp    OpenFile and the output file's name and file system
//   engine/RecordFifo.cpp    WaitForFifoReader (recording into a FIFO)
//   engine/RecordRun.cpp     Start, Run, EndOfStream, StreamHeld
//   engine/RecordDrain.cpp   DrainRing, RunDebugPlayback
//   engine/RecordSignal.cpp  InterruptRoutine (SIGINT, SIGTERM, SIGHUP)
//   engine/RecordVolume.cpp  SetPause, ChangeVolume, ChangeMasterVolume, SetVolumes
//   engine/RecordPath.cpp    WriteHandler (the record path on the mixer thread)
//   engine/BufferThread.cpp  BufferThread, WriteStep, CheckDiskSpace, ChangeFile
//   engine/RecordTimes.cpp   WaitClock, WaitUntil, SetTimes
//   engine/PlayPath.cpp      ReadHandler; engine/ViewSpeed.cpp ViewSpeed;
//   engine/RecordHeard.cpp   StreamStarts, PauseAtHeard (the position heard)
//   engine/Resample.cpp      Resample (engine/Resampler.cpp converts)
//   engine/MeasureLevel.cpp  MeasureLevel
//   engine/RecordView.cpp    SetView, and Status, StatusPaced, StatusFinal,
//                            ShowRingFill, which the view draws
//   engine/RecordSnapshot.cpp TakeSnapshot and the audio thread's stores
//   engine/RecordShow.cpp    ShowMessage, ShowFileLine, ... (the other stores)
//   engine/RecordControl*.cpp the console's commands (RecordControl.h)
//   console/                 the key and mouse threads (the view starts them);
//                            the panel, its clock and panel threads and all
//                            its texts are console code
//   engine/RecordRexx.cpp    SetRexx, PipeWrite, RexxExit, the connect and
//                            Rexx threads (the control pipe)
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Buffer.h"
#include "Dart.h"
#include "HeardLog.h"
#include "Mem.h"
#include "RecordSnapshot.h"
#include "RecordView.h"
#include "Resampler.h"
#include "RunOptions.h"
#include "SpeedDivisors.h"
#include "Wav.h"
#include "_qword.h"
#include "os2cp.h"
#include "os2vio.h"

class CHighQuality;

enum : ULONG {
  YM_RECORD_INTEGRITY = 0x52454344,  // "RECD": both integrity markers
  YM_RECORD_CODE_PAGES = 8,          // entries of the code page list
  YM_RECORD_MAX_CHANNELS = YM_RESAMPLE_MAX_CHANNELS,  // per-channel state of the play path
  YM_RECORD_LEVEL_CHANNELS = 32,     // channels that the level meter measures (all)
  YM_RECORD_NAME_SIZE = 256,         // file and pipe name buffers
  YM_RECORD_NAME_TRIES = 1000,       // follow-on names tried when others take them first
  YM_RECORD_RESULT_ESC = 27,         // result of a run ended by Esc (or a signal)
  YM_RECORD_NO_DRIVE = 0xFFFFFFFFu,  // ulDrive: no disk space checks
  YM_RECORD_RING_MB_LIMIT = 4096,    // rings of this many MB or more do not fit 32 bits
};

// Open modes (ucOpenMode, the mode of CWav::Open).
enum : UCHAR {
  YM_OPEN_PLAY = 0,
  YM_OPEN_CREATE = 1,
  YM_OPEN_APPEND = 2,     // "/app"
  YM_OPEN_OVERWRITE = 3,  // "/o"
};

class CRecord : public CDart {
 public:
  // The run's options (kept as a copy), file name N (empty: record to
  // standard output), open mode M (0 play, 1, 2, 3 record), level meter on,
  // noise level in promille, trailing time in ms, channels (0 when playing),
  // ring buffer in MB (0 when playing).
  CRecord(const CRunOptions& options, PCSZ pszFileName, UCHAR ucOpenMode, ULONG fShowLevel,
          ULONG ulNoise, ULONG ulTrailMs, ULONG ulChannels, ULONG ulRingMB);
  ~CRecord() noexcept(false);  // a killed thread may end here
  CRecord(const CRecord&) = delete;
  CRecord& operator=(const CRecord&) = delete;

  // ------------------------------------------------------------ the run
  // Opens the WAV file (recording: with a generated name where the naming
  // mode asks for one; the format comes from the four values; playing: they
  // receive the file's format) and starts the buffer writer (recording) and
  // keyboard threads.
  // A recording into a FIFO first waits for its reader (Esc and signals
  // end the wait, and the run: fEnded is set and nothing is opened).
  void OpenFile(ULONG& ulBits, ULONG& ulRate, ULONG& ulTag, ULONG& ulChannels);
  // Part of OpenFile: waits while szOutName is a FIFO without a reader;
  // false when the run ended meanwhile. *phfHold gets a writer end of the
  // FIFO that the caller closes once the file is open (0: none).
  bool WaitForFifoReader(HFILE* phfHold);
  // After an open in mode 1 that found its name taken (by another run since
  // the name was chosen): the next follow-on name in ulNameMode into pszName
  // (YM_RECORD_NAME_SIZE bytes); false when none is to be tried (the open
  // failed for another reason, or after YM_RECORD_NAME_TRIES names).
  bool NextNameAfterTaken(ULONG ulNameMode, ULONG& cTries, PSZ pszName);
  // Volume (-1: leave) and master volume (-1: leave), before Start.
  void SetVolumes(LONG lVolume, LONG lMasterVolume);
  // Applies the volume, limits a recording to dDuration seconds (-1.0: no
  // limit), starts the device.
  void Start(double dDuration);
  // Waits for the end of the run (dEndTime: a clock time, -1.0 none), drains
  // the ring buffer, closes the device; returns ulResult (0, or 27 after Esc).
  ULONG Run(double dEndTime);
  // Ends the run: fEnded, close the device, end the keyboard thread, post
  // hevStop. Virtual operation 1 of CDart.
  void EndOfStream() override;
  // The device was lost for good: the reason is reported as the run's
  // error (exit status 232) and the run ends.
  void DeviceLost(PCSZ pszReason) override;
  // Exit routine registered as a cleanup of the constructing thread (flag 1
  // when the thread or the process ends), and called by the destructor
  // (flag 0): waits for the buffer writer, closes the device, ends the
  // threads, closes the semaphores, restores the code page.
  static void RecordExit(ULONG fFlag, ULONG_PTR ulObject, ULONG_PTR ulValue);
  // Parts of Run: the debug playback loop without a device ("/debug",
  // playing), and the wait until the writer has emptied the ring buffer.
  void RunDebugPlayback();
  void DrainRing();
  // Waits up to ulTimeout ms for the buffer writer's end (at once when it
  // has none).
  void WaitForWriter(ULONG ulTimeout);
  // The drain gave up with cbLeft bytes in the ring: fGiveUp, the run error.
  void ReportUndelivered(ULONG cbLeft);

  // Pause toggle (1 pause, 0 resume); the keyboard thread and Start.
  void SetPause(ULONG fOn);
  // Volume (playing) or gain (recording), master volume: +1, -1, or 0 to
  // show and apply the current value.
  void ChangeVolume(LONG lStep);
  void ChangeMasterVolume(LONG lStep);
  // "no master volume control" on the message row, the first time only.
  void TellNoMasterVolume();

  // ----------------------------------------------------- times (clock)
  // Playing: the window of the file from start, end or duration (seconds).
  void SetTimes(double dStart, double dEnd, double dDuration);
  // Waits until 3 s before the clock time, then arms a timer that posts
  // hevStop at it. Returns fEnded, or 1 when the wait was cut short.
  ULONG WaitClock(double dTime, PCSZ pszLabel);
  // Waits until the clock time (an absolute deadline on the monotonic
  // clock); 1 when it was reached, 0 when the run ended meanwhile.
  ULONG WaitUntil(double dTime);

  // --------------------------------------------------------- record path
  // One recorded buffer from the mixer thread: level, noise gate, length
  // limit, into the ring buffer. Returns 1. Virtual operation 3 of CDart.
  ULONG WriteHandler(PVOID pData, ULONG cbData) override;
  // What the buffer writer keeps between its steps: the size of the file
  // (counted, not asked for), the times of the last header refresh and of
  // the last disk-space check and panel lines, and the last free space seen.
  struct WriterState {
    _qword qwFileSize;
    ULONGLONG ullLastHeader;
    ULONGLONG ullLastLines;
    _qword qwFree;
  };
  // The buffer writer thread: ring buffer to file in pieces of at most 64 KiB
  // (4096 bytes when the disk runs low), disk space, follow-on files, write
  // errors.
  static void BufferThread(CRecord* pRecord);
  // Parts of the buffer writer: one pass of its loop (false: the thread
  // ends), the disk-space line and check, the change to a follow-on file
  // (false: it failed, the run has ended and the ring is emptied).
  bool WriteStep(WriterState& ws);
  ULONG ReadTimeout(const WriterState& ws) const;  // the wait for a piece, in ms
  _qword CheckDiskSpace();  // the free space seen; all ones when unknown
  bool ChangeFile(_qword& qwFileSize);
  // Stores the ring's fill and has the view show it (not the audio thread).
  void ShowRingFill();

  // ----------------------------------------------------------- play path
  // Fills one play buffer; returns the bytes to play, 0 to end the stream.
  // Virtual operation 4 of CDart.
  ULONG ReadHandler(PVOID pBuffer, ULONG cbBuffer) override;
  // A new device stream: the log of its buffers starts afresh (a taken
  // stream at ullCarriedBytes, what it played before this file).
  void StreamStarts() override;
  // The stream is held at the end of the file (the next file of the list
  // continues it): the run ends as at the end of the stream, the device
  // stays open.
  void StreamHeld() override;
  // Playing, just paused: the position fields hold the position heard, not
  // where filling the queue left the file; seeks add up from there.
  void PauseAtHeard();
  // Sets mode (1 real, 0 block) and speed, decomposes the speed, shows the
  // speed line.
  void ViewSpeed(ULONG fMode, double dNewSpeed);
  // Converts the first cbSource bytes of memWork into cbOut bytes at pOut;
  // ulFrame numbers the output frames. Takes the form of the file's format
  // (silence for one that does not play) and returns the read-out for the
  // view.
  ResampleReadout Resample(ULONG ulFrame, PVOID pOut, ULONG cbSource, ULONG cbOut);
  // The high mode (band-limited resampling at every speed): SetQuality
  // turns it on (1) or off (0) and shows the speed line; a file whose format
  // it cannot take, or a machine without the library, stays in the real or
  // block mode with a message. FillHigh fills a buffer in it (under
  // hmtxPos) and returns the bytes taken from the file; HighReady tells
  // whether the mode is on.
  void SetQuality(ULONG fHigh);
  ULONG FillHigh(PBYTE pb, ULONG cb, ULONG ulAlign, bool* pfNew);
  bool HighReady() const;

  // ------------------------------------------------------------- console
  // The view the run draws through and that starts the key and mouse
  // threads; null: the null view (no panel). Set before OpenFile.
  void SetView(CRecordView* pNewView);
  // Stores the position fields and has the view draw them at once (a key,
  // a seek, a pause): the view's Status. Never on the audio thread.
  void Status();
  // The audio thread after every buffer: stores the ring's fill
  // (recording) and counts the store; the view's panel thread draws the
  // snapshot at most every 50 ms. fLast for the buffer that ends the stream.
  void StatusPaced(bool fLast);
  // The end of Run: the final position and ring fill stored and drawn.
  void StatusFinal();
  // Draws the position fields where the run starts (used when it starts
  // paused).
  void ShowStartPosition();
  // The snapshot of what the panel shows (engine/RecordSnapshot.cpp): one
  // copy for the console; the position fields stored from the position
  // (the caller holds hmtxPos); a buffer's peaks and read-out stored.
  RecordSnapshot TakeSnapshot() const;
  void StorePosition();
  void StoreLevels(const ULONG* aulPeak, ULONG cLevels);
  void StoreReadout(const ResampleReadout& readout);
  // What the run has the panel show off the audio thread
  // (engine/RecordShow.cpp): each stores its part of the snapshot and tells
  // the view, which draws it at once. The message row (pszText: an error's
  // text, or what PanelMessage says it is), the file line, the waiting
  // fields (a clock time, the seconds left, blank), the drive space, a field
  // of the volume row (Volume, MasterVolume, Pause), the speed line (the
  // caller holds hmtxPos), the note that the ring is being emptied, and a
  // part without numbers (MeterCleared, OpenDevice).
  void ShowMessage(PanelMessage what, PCSZ pszText = "");
  void ShowFileLine(PanelFile what, PCSZ pszName = "", ULONG ulFile = 0, ULONG cFiles = 0);
  void ShowWaitUntil(PCSZ pszLabel, ULONG ulHours, ULONG ulMinutes, double dSeconds);
  void ShowWaitLeft(double dSeconds);
  void ClearWait();
  void ShowDriveSpace(_qword qwFree, ULONG ulSecondsLeft);
  void ShowVolumeRow(PanelPart part, ULONG ulValue);
  void ShowSpeed();
  void ShowDraining(ULONG fOn);
  void Show(PanelPart part);
  // Peak magnitude of the buffer, largest over the channels; with the meter
  // on the peaks go to the snapshot.
  ULONG MeasureLevel(PVOID pData, ULONG cbData);

  // ------------------------------------------------- control pipe, Rexx
  // Stores the procedure name; with an existing procedure file creates the
  // control pipe and starts the connect and Rexx threads.
  void SetRexx(PCSZ pszRexxName);
  // Writes "%s %lu\r\n" to the control pipe; nothing while no pipe is open.
  // Never blocks (the mixer's thread calls it): a line that does not fit into
  // the pipe is dropped.
  void PipeWrite(PCSZ pszName, ULONG ulValue);
  // Part of RecordExit: ends the connect thread, closes the pipe (the
  // procedure reads the end of its input), removes the FIFO, then waits a
  // bounded time for the Rexx thread; a procedure that still runs is left to
  // end with the process.
  void RexxExit();

  // ------------------------------------------------------------- signals
  // SIGINT, SIGTERM and SIGHUP during a run end it as Esc does (result 27):
  // the routine set with DosSetInterruptRoutine, run on a layer thread. It
  // acts on the recorder/player constructed last, until its exit routine.
  static void InterruptRoutine(ULONG ulSignal);

  // -------------------------------------------------------------- fields
  const CRunOptions opt;  // the run's options; the console reads them here too
  // Run state that starts from the options: paused at the start ("/p") until
  // the first resume (the keyboard thread); the trailing time below the noise
  // level elapsed with "/end" set (the mixer thread; the recording ends).
  std::atomic<ULONG> fPauseOnStart{opt.fPauseOnStart};
  std::atomic<ULONG> fTrailElapsed{0};
  ULONG ulIntegrityA;
  ULONG ulIntegrityB;
  ULONG aulCodePages[YM_RECORD_CODE_PAGES];  // DosQueryCp at construction
  ULONG ulBitsPerSample;
  ULONG ulSamplesPerSec;
  ULONG ulChannels;
  ULONG ulFrameBytes;     // (bits / 8) x channels
  UCHAR ucOpenMode;       // YM_OPEN_*
  PCSZ pszFileName;       // from the command line; empty: standard output
  ULONG ulFileNumber;     // counter of numbered file names
  UCHAR ucSilence;        // the byte that plays as silence (SilenceByte)
  HMOU hMouse;            // MouOpen; 0 when there is no mouse
  std::atomic<ULONG> fPaused;
  std::atomic<ULONG> fNoMasterTold{0};  // "no master volume control" has been shown
  std::atomic<ULONG> fPipeTold{0};  // the key, mouse and start threads: the pipe notice shown
  std::atomic<ULONG> ulVolume;  // percent, volume (playing) or gain (recording)
  std::atomic<ULONG> ulMasterVolume;  // percent
  std::atomic<ULONG> fVolumeSet;  // the program or a key has set the volume (read by Start)

  // Control pipe and Rexx hook.
  PCSZ pszRexx;                          // procedure name, or null
  HPIPE hPipe;                           // control pipe; 0 while there is none
  CHAR szPipeName[YM_RECORD_NAME_SIZE];  // "\pipe\Sonilo<pid>"
  std::atomic<TID> tidRexx;                          // the Rexx thread
  std::atomic<TID> tidConnect;                       // the connect thread; 0 once it ended
  CHAR szPipePath[YM_RECORD_NAME_SIZE];  // the FIFO's path, handed to the procedure

  HFILE hfGraph;     // graph pipe (debug playback); 0 when not open
  CMem memGraph;     // trace for the graph pipe, one mixer buffer
  ULONG ulGraphAction;  // action code of opening the graph pipe
  ResampleState resample;  // interpolation state of slow playing
  std::atomic<TID> tidBuffer;    // buffer writer; 0 once it ended
  std::atomic<TID> tidKey;       // keyboard thread
  std::atomic<TID> tidClock;     // clock thread
  std::atomic<TID> tidMouse;     // mouse thread (playing); ended before the object goes
  HEV hevStop;       // posted when the run is to end
  std::atomic<ULONG> fNewFile;  // continue the recording in a new file
  ULONG aulDiv[SPEED_DIVISORS];  // speed divisors; 0 ends the list
  ULONG ulSpeedStep; // integer part of the speed
  double dSpeed;     // speed factor
  ULONG fReal;       // speed mode: 1 real, 0 block
  ULONG fHighQuality;  // high mode on: pHigh resamples every speed
  std::unique_ptr<CHighQuality> pHigh;  // made when the mode is first asked for
  ULONG fBackward;   // playing backwards
  _qword ullFrames;  // frames handed to the mixer while playing
  HMTX hmtxPos;      // guards position, speed and direction
  HEV hevClockTick;  // the clock thread waits on it between ticks
  std::atomic<ULONG> aulLevel[YM_RECORD_LEVEL_CHANNELS];  // last peak of every channel
  ULONG ulPeakHold;  // rate / 8000: full-scale run before a clip shows
  ULONG fRecord;     // 1 recording, 0 playing
  std::atomic<ULONG> fSignal;  // last recorded buffer was above the noise level
  ULONG ulFullScale; // 127 8-bit PCM, else 32767
  ULONG fShowLevel;  // level meter on
  ULONG ulNoise;     // noise level, promille of full scale; 0: gate off
  ULONG ulTrailMs;   // trailing time in ms
  ULONG ulTrailBytes;  // trailing time in bytes
  ULONG ulTrailLeft;   // bytes still to record below the noise level
  ULONG fStdout;     // recording to standard output
  std::atomic<ULONG> fFormatSet{0};  // channels and full scale are set (OpenFile)
  std::atomic<ULONG> fEnded;  // the run has ended; never goes back to 0
  std::atomic<ULONG> fGiveUp;  // the drain gave up on an output that took nothing: the
                     // writer ends with the rest of the ring undelivered

  // 0 when no terminal shows the screen (the program sets it from the
  // platform before the panel is drawn): the data path then formats and
  // draws no paced status but the run's last, and no clock thread runs.
  ULONG fScreenSeen;

  CWav wav;          // the WAV file

  // Output file's file system for the disk-space checks: YM_RECORD_NO_DRIVE
  // when it cannot be queried (or recording to standard output), else 0; the
  // path queried is szOutName (Linux has no drive letters).
  ULONG ulDrive;
  CHAR szOutName[YM_RECORD_NAME_SIZE];  // name of the file actually opened


  std::atomic<ULONG> ulResult;  // 0, or 27 after Esc
  std::atomic<LONG> lFileStep{0};  // playing a list: +1 next, -1 previous file (the keys)
  std::atomic<ULONG> fInteractive;  // the user moved, sped or turned the playback
  CBuffer ringBuffer;  // the record path's ring
  CMem memWork;        // play path work buffer, 100 mixer buffers
  ULONG ulMixBufSize;  // bytes of one mixer buffer
  _qword ullBytes;     // recording: bytes stored; playing: current position
  // Playing, paused: the position heard, or after a seek the one that will
  // be heard (the queue is filled beyond it). Under hmtxPos; fPausedPosSet
  // 0 otherwise.
  _qword qwPausedPos;
  ULONG fPausedPosSet;
  CHeardLog heardLog;  // the play buffers of the device stream; under hmtxPos
  ULONGLONG ullCarriedBytes = 0;  // set before Start: bytes a taken stream played before

  CRecordView* pView;  // never null; set before the run's threads start
  // What the view keeps of this run (the console: where its panel stands);
  // made by the view when it is attached, opaque to the engine.
  std::shared_ptr<void> pViewState;

  // What the panel shows, under its own small lock (taken after hmtxPos,
  // never the other way round, and held only to copy).
  mutable std::mutex mtxSnapshot;
  RecordSnapshot snapshot;
  // The console's panel thread, which draws the audio thread's stores
  // from the snapshot, and the event that wakes it.
  std::atomic<TID> tidPanel{0};
  HEV hevPanel = 0;
};
