// CWav: the one audio file of a run.
//
// Playing: opens a RIFF WAVE file (or a Sun/NeXT ".snd" file with mu-law or
// linear data), finds its format and its sample data, and hands the samples
// out in pieces from a window of the data. Recording: creates, replaces or
// appends to a WAV file (or writes raw samples to standard output), writes
// the 44-byte header at once, takes the data from the writer thread, retries
// writes on a full disk in smaller pieces of whole frames, and rewrites the
// sizes when the file is closed. A test oscillator can stand in for the
// file's samples.
//
// Threads: Read (mixer), Write (writer thread), SetPos, Seek and WriteSizes
// take the object's mutex, which lets its owner take it again; Read takes a
// free one without a thread cleanup (the mixer's thread is not ended from
// outside). Open,
// NewFile, UpdateSizes and GetBytePos take none: their callers run them
// while no data path is active. Errors that the user is to see are thrown as
// CString: "file %s could not be opened, rc = %lu", "file %s is not a
// supportet wave file" (reading), "file %s is not a wave file" (appending),
// "file %s has chunks after its audio data ..." (appending), "file %s exists
// ..." (a new recording),
// " error %lu on writing header of file %s", and "Sorry, format not
// supported. Please send eMail to <address>" (Sun/NeXT encodings other than
// mu-law and the linear ones 2 to 7).
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "ByteSink.h"
#include "File.h"
#include "Mem.h"
#include "Oscillator.h"
#include "QuickSem.h"
#include "Sem.h"
#include "WavHeader.h"
#include "_qword.h"
#include "os2cp.h"

class CSndSource;

// Open modes: the program plays with 0, records with 1, "/app" 2, "/o" 3.
enum : ULONG {
  WAV_MODE_READ = 0,
  WAV_MODE_CREATE = 1,   // fails if the file exists
  WAV_MODE_APPEND = 2,   // opens it if it exists, creates it if not
  WAV_MODE_REPLACE = 3,  // creates or replaces
};

// Open flags (the program passes 0).
enum : ULONG {
  WAV_FLAG_NO_CACHE = 1,
  WAV_FLAG_WRITE_THROUGH = 2,
};

class CWav : public CByteSink {
 public:
  // Closed, no oscillator, frequencies 1000 Hz, no window limits.
  CWav();
  ~CWav();
  CWav(const CWav&) = delete;
  CWav& operator=(const CWav&) = delete;

  // Opens pszName in ulMode (flags: WAV_FLAG_*; qwSize: initial file size).
  // Modes 0 and 2 (an existing file) give the file's bits per sample,
  // samples per second, format tag and channels through the four pointers;
  // modes 1 and 3, and mode 2 for a new file, take them from there. An empty
  // or null name in modes 1 and 3 means standard output (no header, ever).
  // A file that is open is closed first (its header finished). Appending to
  // a WAV file keeps that file's own layout: only its RIFF size and its data
  // chunk's size field are rewritten. Returns 0; failures are thrown as
  // CString. The position survives an open in modes 1 and 3.
  APIRET Open(PCSZ pszName, ULONG ulMode, ULONG ulFlags, _qword qwSize, PULONG pulBits,
              PULONG pulRate, PULONG pulTag, PULONG pulChannels);
  // Finishes a written file (its sizes) and closes it; returns the close
  // code, or 1 when no file or only standard output is open.
  APIRET Close();
  // Closes the file and opens pszName in mode 1 with the same format; the
  // position keeps counting across the files. A failure leaves the format,
  // so that the call can be repeated with another name.
  APIRET NewFile(PCSZ pszName);
  // Finds the format and the data of the open file; true when the format is
  // supported, the file then stands at the first sample byte. Hostile sizes
  // (chunks past the end of the file) give false.
  bool ReadHeader();
  // Fills the header image for a new file; data size 0, data start 44.
  void InitHeader(ULONG ulBits, ULONG ulRate, ULONG ulTag, ULONG ulChannels);

  // Up to cb bytes of samples from the position, not past the window end;
  // the rest of the buffer is set to zero bytes. Returns the bytes read, or
  // cb while the oscillator runs (it fills the buffer instead).
  ULONG Read(PVOID pBuffer, ULONG cb);
  // The byte sink of a recording (CBuffer::Read): writes cb bytes at the
  // end of the data; *pcbWritten (may be null) gets the bytes that reached
  // the file. On a full disk (112, 10112) writes as much as fits in whole
  // frames, halving the piece after each refusal. Never throws and writes
  // no message: the caller reports the error. A file that takes nothing
  // without an error answers ERROR_WRITE_FAULT.
  APIRET Write(const void* pBuffer, ULONG cb, PULONG pcbWritten) override;
  // Rewrites the file's two size fields for the data written so far,
  // leaving the write position where it is (crash safety of a long
  // recording). 0 when nothing is to be done (not writing, standard output).
  APIRET WriteSizes();

  // Method 0: to dSeconds; method 1: by dSeconds from the current time.
  // While the oscillator runs, changes its target frequency instead.
  void Seek(ULONG ulMethod, double dSeconds);
  // To byte qwPos of the data, limited to the data, the window end and the
  // window start; while the oscillator runs, sets its frame counter.
  void SetPos(_qword qwPos);
  // Seconds to bytes: the rate x seconds rounded (halves to even) to whole
  // frames, times the block align. Negative times give 0.
  _qword T2B(double dSeconds);
  double EndTime();
  double GetTime();
  _qword GetBytePos();
  // Data size = file size - data start; both size fields of the image.
  void UpdateSizes();

  // Bytes per sample frame of the header image.
  ULONG BlockAlign() const { return header.usBlockAlign; }
  // The tag that describes the samples: an extensible file's sub-format tag,
  // else the header's tag.
  USHORT SampleTag() const {
    return header.usFormatTag == WAVE_FORMAT_EXT ? ext.usSubTag : header.usFormatTag;
  }
  // Whether the native reader takes the file's samples: their tag is one it
  // knows (in a width that plays or not); other codings go to libsndfile.
  bool NativeCoding() const { return IsKnownSampleTag(SampleTag()); }
  // How the samples are coded (None for a format that does not play).
  SampleCoding Coding() const { return FindSampleCoding(SampleTag(), header.usBitsPerSample); }

  ULONG fWriteMode;      // 1 after an open for writing
  _qword qwPos;          // bytes of data consumed or written, from the data start
  HMTX hmtxWav;
  _qword qwDataStart;    // file offset of the first sample byte
  _qword qwStartPos;     // window start; qwAllOnes = no limit
  _qword qwEndPos;       // window end; qwAllOnes = no limit
  _qword qwDataSize;     // bytes of sample data in the file
  CString strName;       // the name passed to Open
  UCHAR ucOpenMode;      // WAV_MODE_*
  COscillator osc;       // the test tone; osc.ucWaveform 0 = the file's samples
  WAVHEADER header;      // the header image
  CFile file;
  _qword qwSizeFieldPos;  // file offset of the data chunk's size field; 0 = no RIFF layout
  _qword qwFactPos;       // file offset of a "fact" chunk's sample count; 0 = none
  ULONG fCreated;         // 1 when the last open for writing created the file
  ULONG fNameTaken;       // 1 when the last open in mode 1 failed because the name is in use
  ULONG fKeepLayout;      // 1 for an appended file: only its size fields are rewritten
  ULONG fStream;          // 1 writing a WAV stream to standard output (the name "-")
  ULONG fStreamRewrite;   // 1 when that is a regular file from its start: sizes fixed at Close
  WAVEXTENSION ext;       // an extensible file's extension; all 0 for other files
  ULONG cbSunSwap;        // Sun/NeXT linear data: bytes per sample to reverse (0: none)
  ULONG fSunSigned8;      // Sun/NeXT 8-bit linear data: signed, played as unsigned
  ULONG fLowJustified24;  // 24-bit PCM in 4-byte containers, played as 32-bit
  // A file that libsndfile decodes (the native reader does not take it):
  // its samples come from here, positions count its decoded PCM bytes.
  std::unique_ptr<CSndSource> pDecoded;

  // Standard input read as a pipe: the data comes once, forwards. A move
  // outside what the file can still reach (CFile::CanReach) is refused and
  // sets fPipeSeekRefused; a data size of 0 or all ones is unknown
  // (qwDataSize all ones) until the stream ends, and then the bytes that came.
  bool IsPipe() const { return file.IsPipe(); }
  // The run ends: a read waiting for a pipe's data gives up (any thread).
  void CancelPipe() { file.CancelPipe(); }
  std::atomic<ULONG> fPipeSeekRefused;

  // What a file opened through libsndfile is ("FLAC", "MP3", ...); null
  // for a file that the native reader reads.
  PCSZ DecodedFormat() const;

 private:
  // Takes the object's mutex into lock (a CSem; for Read, which runs once
  // per audio buffer on the mixer's thread, a CQuickSem); false when it
  // cannot be had.
  template <class TLock>
  bool Lock(std::optional<TLock>& lock);
  void OpenRead(PCSZ pszName, ULONG fsMode, PULONG pulBits, PULONG pulRate, PULONG pulTag,
                PULONG pulChannels);
  void OpenCreate(PCSZ pszName, ULONG ulMode, ULONG fsMode, _qword qwSize, ULONG ulBits,
                  ULONG ulRate, ULONG ulTag, ULONG ulChannels);
  void OpenAppend(PCSZ pszName, ULONG fsMode, _qword qwSize, PULONG pulBits, PULONG pulRate,
                  PULONG pulTag, PULONG pulChannels);
  // Writes the 44-byte image at offset 0 of a new file; throws on failure.
  void WriteNewHeader();
  void OpenStream();   // the header of the stream to standard output
  void CloseStream();
  // Gives the image's format to the caller and recomputes the block align.
  void TakeFileFormat(PULONG pulBits, PULONG pulRate, PULONG pulTag, PULONG pulChannels);
  // The two size fields of the image for the current data size.
  void SetSizeFields();
  // Writes the size fields into the file where it keeps them (or the whole
  // image of a file this object created). Moves the file pointer. Pipes and
  // devices are left alone.
  APIRET WriteSizeFields();

  // Opens pszName through libsndfile into the header image; false when
  // libsndfile cannot decode it.
  bool OpenDecoded(PCSZ pszName);
  // The refusal of a file that neither reader takes, naming what it is
  // where its first bytes tell.
  CString Refusal(PCSZ pszName);
  // 24-bit samples low in 4-byte containers (arecord's S24_LE): played as
  // 32-bit samples of the container's width.
  void TakeLowJustified24();
  bool ReadRiffHeader(_qword qwFileSize);
  bool ReadSunHeader(_qword qwFileSize);
  // Sun/NeXT linear samples read into pb become little-endian (8-bit:
  // unsigned) in place; so do 24-bit samples low in 4-byte containers
  // become 32-bit ones.
  void ConvertSunSamples(PBYTE pb, ULONG cb) const;
  // Reads the cbLeft bytes of a format chunk after its format fields (with
  // the pad byte): the extension of an extensible format, skipping
  // everything else.
  bool ReadFormatExtension(_qword cbLeft, _qword qwFileSize);
  // The identifier and the size of the next chunk; false on a short read.
  bool ReadChunkHeader(CHAR* pachId, PULONG pulSize);
  // Moves the file pointer by cb bytes; false when that leaves the file.
  bool SkipBytes(_qword cb, _qword qwFileSize);
  // Skips a chunk of ulSize bytes and its pad byte; notes a "fact" chunk.
  bool SkipChunk(const CHAR* pachId, ULONG ulSize, _qword qwFileSize);

  // The file's size; a pipe's is unknown (all ones).
  _qword ReadableSize();
  // Bytes of the file from the data start to its end.
  _qword BytesToEnd();
  // Whether the data chunk's size field can be taken as it is (not 0, not
  // all ones, within the file).
  bool DataSizeFieldHolds();
  // qwBytes rounded down to whole frames.
  _qword WholeFrameBytes(_qword qwBytes) const;
  // The data size of a file to play: the data chunk's size when it holds,
  // else up to the end of the file; whole frames either way.
  void MeasureData();
  // Whether other chunks follow the data chunk (its size field holds and
  // the file goes on behind it and its pad byte).
  bool HasChunksAfterData();
  // Writes the "fact" chunk's sample count for the data written so far.
  APIRET WriteFactCount();
  // Gives the layout of a file open for writing to the fault handler, which
  // mends its size fields when the program ends by a fault or a signal.
  void KeepSizesOnFault();
  // Reads exactly cb bytes.
  bool ReadExact(PVOID pv, ULONG cb);

  // The position limited to the data, the window end and the window start.
  _qword LimitPos(_qword qwPos) const;
  void SetPosLocked(_qword qwPos);
  // Bytes written advance the position and the data size.
  void Advance(ULONG cb);
  APIRET WriteInPieces(const BYTE* pb, ULONG cbLeft, APIRET rcFailed, PULONG pcbTotal);
};

// Whether a file name to record into stands for the WAV stream on standard
// output: "-". Its header carries all-ones sizes (as a stream of unknown
// length), and the real ones at the end where standard output is a regular
// file written from its start.
bool IsWavStreamName(PCSZ pszName);
