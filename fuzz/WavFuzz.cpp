// Fuzz target: the RIFF WAVE and Sun/NeXT header reader, through CWav as
// the program uses it. The input is the whole file; it lives in a memory
// file (memfd) that CWav opens by its /proc path.
//
// Reading: a file that opens must describe a format that can be played
// (channels, bits per sample, rate and block align not 0), its data must
// start inside the file, and the samples handed out, the positions and the
// times must stay within the data and the play window. Appending: a file
// that opens for appending takes two frames more, and opens again for
// reading with the same format, the same data start and the new size.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "FuzzEntries.h"
#include "Wav.h"

namespace {

struct FORMAT {
  ULONG ulBits = 0, ulRate = 0, ulTag = 0, ulChannels = 0;
};

// The memory file and its name; created once per process.
const char* MemoryFile(int* pfd) {
  static int fd = -1;
  static char szName[64];
  if (fd < 0) {
    fd = memfd_create("sonilo-fuzz-wav", 0);
    FuzzCheck(fd >= 0, "memfd_create");
    std::snprintf(szName, sizeof szName, "/proc/self/fd/%d", fd);
  }
  *pfd = fd;
  return szName;
}

void SetContent(int fd, const uint8_t* pb, size_t cb) {
  FuzzCheck(ftruncate(fd, 0) == 0, "ftruncate");
  size_t cbDone = 0;
  while (cbDone < cb) {
    const ssize_t n = pwrite(fd, pb + cbDone, cb - cbDone, static_cast<off_t>(cbDone));
    FuzzCheck(n > 0, "pwrite");
    cbDone += static_cast<size_t>(n);
  }
}

bool Open(CWav& wav, const char* pszName, ULONG ulMode, FORMAT* pf) {
  try {
    wav.Open(pszName, ulMode, 0, _qword(), &pf->ulBits, &pf->ulRate, &pf->ulTag, &pf->ulChannels);
    return true;
  } catch (CString& str) {
    FuzzCheck(str.Text()[0] != 0, "open message has a text");
    return false;
  }
}

void CheckPlayable(CWav& wav, const FORMAT& f, size_t cbFile) {
  FuzzCheck(f.ulChannels != 0 && f.ulBits != 0 && f.ulRate != 0, "a playable format");
  FuzzCheck(wav.BlockAlign() != 0, "a frame has bytes");
  FuzzCheck(wav.qwDataStart <= _qword(static_cast<ULONGLONG>(cbFile)), "data start inside the file");
  FuzzCheck(wav.qwDataStart + wav.qwDataSize <= _qword(static_cast<ULONGLONG>(cbFile)),
            "data inside the file");
  FuzzCheck(std::isfinite(wav.EndTime()) && wav.EndTime() >= 0.0, "a finite play time");
  FuzzCheck(!wav.BlockAlign() || wav.qwDataSize % _qword(wav.BlockAlign()) == _qword(),
            "the data ends on a whole frame");
}

// Reads the data from the position to the end of the window; returns the
// bytes handed out.
ULONGLONG ReadAll(CWav& wav) {
  std::vector<BYTE> ab(1024);
  ULONGLONG cbTotal = 0;
  for (int i = 0; i < 256; ++i) {
    const ULONG cb = wav.Read(ab.data(), static_cast<ULONG>(ab.size()));
    FuzzCheck(cb <= ab.size(), "read fits the buffer");
    if (cb == 0) break;
    cbTotal += cb;
  }
  return cbTotal;
}

void ExerciseReading(CWav& wav, const FORMAT& f, size_t cbFile) {
  CheckPlayable(wav, f, cbFile);
  const _qword qwSize = wav.qwDataSize;
  FuzzCheck(ReadAll(wav) <= qwSize.Ull(), "no more samples than the data holds");
  FuzzCheck(wav.GetBytePos() <= qwSize, "position inside the data");

  const double dEnd = wav.EndTime();
  wav.Seek(0, dEnd / 2);
  FuzzCheck(wav.GetBytePos() <= qwSize, "seek stays inside the data");
  FuzzCheck(wav.GetBytePos().Ull() % wav.BlockAlign() == 0 || wav.GetBytePos() == qwSize,
            "seek lands on a frame");
  wav.Seek(1, -dEnd);
  FuzzCheck(wav.GetBytePos() == _qword(), "seek back to the start");
  FuzzCheck(std::isfinite(wav.GetTime()), "a finite time");

  // A play window over the middle half of the data.
  wav.qwStartPos = wav.T2B(dEnd / 4);
  wav.qwEndPos = wav.T2B(dEnd * 3 / 4);
  wav.SetPos(_qword());
  FuzzCheck(wav.GetBytePos() >= wav.qwStartPos || wav.qwStartPos > qwSize, "window start");
  const _qword qwFrom = wav.GetBytePos();
  const ULONGLONG cbWindow = ReadAll(wav);
  FuzzCheck(qwFrom + _qword(cbWindow) <= wav.qwEndPos || cbWindow == 0, "window end");
  wav.SetPos(qwAllOnes);
  FuzzCheck(wav.GetBytePos() <= qwSize && wav.GetBytePos() <= wav.qwEndPos, "position limited");
}

void ExerciseAppending(const char* pszName, size_t cbFile) {
  CWav wav;
  FORMAT f;
  if (!Open(wav, pszName, WAV_MODE_APPEND, &f)) return;
  const _qword qwStart = wav.qwDataStart;
  const ULONG cbFrames = 2 * (wav.BlockAlign() ? wav.BlockAlign() : 1);
  const _qword qwOld = wav.qwDataSize;
  std::vector<BYTE> ab(cbFrames, 0x55);
  ULONG cbWritten = 0;
  FuzzCheck(wav.Write(ab.data(), cbFrames, &cbWritten) == NO_ERROR && cbWritten == cbFrames,
            "appended frames written");
  const _qword qwSize = wav.qwDataSize;
  wav.Close();

  CWav again;
  FORMAT fAgain;
  FuzzCheck(Open(again, pszName, WAV_MODE_READ, &fAgain), "an appended file opens again");
  FuzzCheck(fAgain.ulBits == f.ulBits && fAgain.ulRate == f.ulRate && fAgain.ulTag == f.ulTag &&
                fAgain.ulChannels == f.ulChannels,
            "appending keeps the format");
  FuzzCheck(again.qwDataStart == qwStart, "appending keeps the data start");
  FuzzCheck(again.qwDataSize == qwSize, "appended data counted");
  // Right behind the old data's whole frames, and nothing behind the new
  // frames (a pad byte or a partial frame was overwritten).
  FuzzCheck(qwSize == qwOld + _qword(cbFrames), "appended behind the old data");
  FuzzCheck(again.qwDataStart + again.qwDataSize == again.file.QuerySize(),
            "the data ends the file");
  FuzzCheck(qwOld <= _qword(static_cast<ULONGLONG>(cbFile)), "old data within the file");
}

}  // namespace

int FuzzWav(const uint8_t* pb, size_t cb) {
  if (cb > 1u << 16) return 0;
  int fd = -1;
  const char* pszName = MemoryFile(&fd);
  SetContent(fd, pb, cb);
  {
    CWav wav;
    FORMAT f;
    if (Open(wav, pszName, WAV_MODE_READ, &f)) ExerciseReading(wav, f, cb);
  }
  SetContent(fd, pb, cb);
  ExerciseAppending(pszName, cb);
  return 0;
}

SONILO_FUZZ_TARGET(FuzzWav)
