// CFile: one open file over the layer's file calls, with 64-bit positions.
//
// When the large-file calls (DosOpenL, DosSetFilePtrL, DosSetFileSizeL) are
// there, sizes and positions reach the system as 64-bit values; otherwise
// they are narrowed to 32 bits with the truncation check of _qword, which
// ends the program for a value of 4 GiB or more. The calls are looked up once
// per process, by the first CFile constructed (or by Has64BitApi).
//
// A failed write on a full file system is classified into the disk-full
// codes below. CFile has no lock; its owner serialises access.
//
// Reads from a regular file go through a read-ahead block of
// YM_FILE_READ_AHEAD bytes: smaller reads are served from it, so that a
// player taking a mixer buffer at a time makes one system call per block.
// Positions (Seek, Tell) are those of the bytes handed out; a seek within the
// block only moves in it. Writing, resizing, closing and any seek outside the
// block first put the system's file pointer back where the caller stands and
// drop the block. Bytes changed in the file by someone else while they sit in
// the block are not seen; a read at the end of the file always asks the
// system again.
//
// Standard input that is a pipe (or a FIFO or socket) is read forwards as
// the data comes: a read waits until it has all the bytes asked for, the
// writer has closed its end or CancelPipe was called. The last
// YM_FILE_PIPE_HISTORY bytes read stay in a history ring, so that a seek
// back within them works; a seek forwards reads and drops the bytes up to
// the target; a seek before the history or from the end is refused (the
// position stays).
#pragma once

#include <atomic>

#include "_qword.h"
#include "os2cp.h"  // the open flags, modes and seek methods that CFile passes through

// Results of Write when the file system refused data (112 + 10000 x class).
enum : APIRET {
  YM_DISKFULL_NO_SPACE = 10112,      // free space below the bytes to write
  YM_DISKFULL_NO_QUERY = 20112,      // the free space could not be queried
  YM_DISKFULL_NETWORK = 30112,       // the path begins with "//"
  YM_DISKFULL_NO_PATH = 40112,       // no path known (standard output)
  YM_DISKFULL_REFUSED = 50112,       // enough free space; refused otherwise
};

enum : ULONG {
  YM_FILE_PATH_SIZE = 256,  // path field: 255 characters and the terminator
  // Read-ahead block; reads this large go straight through. A player takes
  // about 30 mixer buffers of 50 ms from one block: where a system call
  // costs several microseconds (kernel entry mitigations), fewer, larger
  // reads save more than the block's pages cost.
  YM_FILE_READ_AHEAD = 0x40000,
  // Bytes of a pipe kept for seeks back: more than a resampler's chunk of
  // 4096 frames of the widest frame (32 channels of 8 bytes) reads at once.
  YM_FILE_PIPE_HISTORY = 0x200000,
};

class CFile {
 public:
  // Closed (handle 0). Runs the large-file detection until it has succeeded.
  CFile();
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Closes any file held, then opens pszName with DosOpen's flags and mode
  // (passed through) and the initial size qwSize; *pulAction receives the
  // action code when pulAction is not null. The path field becomes the name
  // when it is absolute, else its full name; a longer one is cut to 255.
  // Without a name no file is opened: a read-write mode gives 87, a
  // write-only mode takes standard output over (a handle of its own for
  // what standard output was; standard output then goes to standard error,
  // so that only the data reaches the stream), any other mode leaves
  // standard input (handle 0); then no action code is stored.
  APIRET Open(PCSZ pszName, PULONG pulAction, _qword qwSize, ULONG fsOpenFlags,
              ULONG fsOpenMode);
  // Closes an open file; leaves the standard streams alone and answers 0
  // for them.
  APIRET Close();

  APIRET SetSize(_qword qwSize);
  // The file's size; 0 when it cannot be queried.
  _qword QuerySize();
  // Moves by qwDistance from the start (FILE_BEGIN), the current position
  // (FILE_CURRENT) or the end (FILE_END) and returns the new position. A
  // move that the system refuses leaves the position; the result is then
  // the current position (0 when not even that can be read).
  _qword Seek(_qword qwDistance, ULONG ulMethod);
  _qword Tell();

  // *pcbRead / *pcbWritten (when not null) receive the bytes moved.
  APIRET Read(PVOID pBuffer, ULONG cbRead, PULONG pcbRead);
  // Answers the system's code, or a YM_DISKFULL_* code when the system
  // reported a full disk (112) or an error-free write of some bytes wrote
  // none.
  APIRET Write(const void* pBuffer, ULONG cbWrite, PULONG pcbWritten);
  // With a wait set (ms, 0: none), Write moves the data in pieces of at most
  // 4096 bytes (what a pipe with room takes without blocking), each after a
  // wait until the file takes data without blocking (a pipe whose reader
  // stopped reading); it answers ERROR_TIMEOUT, with *pcbWritten the bytes
  // written before, when a wait ran out. So no write blocks longer than the
  // wait, whatever its size. A regular file opened by name is written
  // without the wait, in one piece. Kept across opens.
  void SetWriteWait(ULONG ulMs) { ulWriteWait = ulMs; }

  // Whether the large-file calls are there (runs the detection first).
  static BOOL Has64BitApi();

  HFILE Handle() const { return hFile; }
  // A file opened by name, as opposed to nothing (handle 0) or a standard
  // stream attached by a nameless open. The flag says it, not the handle's
  // number: with the standard descriptors closed, a file may get 1 or 2.
  bool IsFile() const { return hFile != 0 && !fStandard; }
  // The path of the last file opened ("" after a nameless open).
  PCSZ Path() const { return szPath; }
  // Whether a nameless open attached it to a standard stream.
  bool IsStandardStream() const { return fStandard; }
  // Whether it is standard input read as a pipe (see above).
  bool IsPipe() const { return fPipe; }
  // A pipe: whether a seek to qwPos needs no bytes beyond those read so far
  // and none dropped from the history. Any other file: true.
  bool CanReach(_qword qwPos) const;
  // A pipe: whether its writer has closed it and every byte was read.
  bool PipeEnded() const { return fPipeEnded; }
  // A pipe: reads stop waiting for data (within 100 ms) and hand out what
  // they have; any thread. For the end of a run.
  void CancelPipe() { fPipeCancel = true; }

 private:
  static HFILE TakeStandardOutput();
  static void DetectLargeFileApi();
  void SetPath(PCSZ pszName);
  APIRET ClassifyDiskFull(ULONG cbWrite) const;
  APIRET WriteWaiting(const BYTE* pb, ULONG cbWrite, PULONG pcbWritten);
  // Whether the handle is a regular file opened by name (asked once): reads
  // use the block, and writes never wait (such a file takes data at once).
  bool IsRegularFile();
  // Bytes of the block not yet handed out.
  ULONG Unread() const { return cbAhead - ibAhead; }
  // Copies up to cb unread bytes of the block to pb; returns the count.
  ULONG TakeFromBlock(PBYTE pb, ULONG cb);
  // Puts the system's file pointer at the caller's position and drops the
  // block; false when the system refused the move (the block is kept).
  bool DropBlock();
  void FreeBlock();
  // The pipe's side of Read and Seek.
  APIRET ReadPipe(PBYTE pb, ULONG cb, PULONG pcbRead);
  _qword SeekPipe(_qword qwDistance, ULONG ulMethod);
  // Reads from the pipe into pb (after the history's bytes), keeping them
  // in the history; stops at its end.
  APIRET ReadPipeFresh(PBYTE pb, ULONG cb, PULONG pcbRead);
  // Copies the history's bytes from stream offset qwFrom on.
  void CopyFromHistory(_qword qwFrom, PBYTE pb, ULONG cb) const;
  void KeepInHistory(const BYTE* pb, ULONG cb);

  HFILE hFile;
  bool fStandard;       // hFile is standard input or output (a nameless open)
  ULONG ulWriteWait;    // ms that Write waits for room; 0: it does not wait
  CHAR szPath[YM_FILE_PATH_SIZE];
  PBYTE pbAhead;        // the read-ahead block (YmMalloc), or null
  ULONG cbAhead;        // bytes in it
  ULONG ibAhead;        // bytes of it handed out
  _qword qwAheadStart;  // file position of its first byte
  ULONG ulAheadMode;    // 0 not asked yet, 1 used, 2 not used (not a regular file)
  // A pipe: the history ring (the byte at stream offset o sits at o mod
  // YM_FILE_PIPE_HISTORY), or null.
  PBYTE pbHistory;
  bool fPipe;
  bool fPipeEnded;      // its writer closed it
  std::atomic<bool> fPipeCancel;  // CancelPipe was called
  _qword qwPipePos;     // offset of the next byte handed out
  _qword qwPipeRead;    // bytes read from the pipe
};
