/*
 * Plays a WAV file from start to end and blocks the caller until it has finished. PlayWavFile
 * parses the header, opens and sets up an amp-mixer device, fills the first buffers itself and
 * hands them to the mixer. From then on Event refills each completed buffer through Fill and
 * writes it back, sharing the Playback object on PlayWavFile's stack. Finish wakes the waiting
 * caller, which must stop the device before that object and the file go away.
 */
#include "WavPlayer.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "MciDevice.h"
#include "MciError.h"

namespace mmpm {

namespace {

struct WavInfo {
  ULONG tag = 0, channels = 0, rate = 0, bits = 0;
  long dataStart = 0;
  ULONG dataSize = 0;
};

// The top byte is cast first because shifting it as an int could reach the sign bit.
ULONG Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<ULONG>(p[3]) << 24); }
ULONG Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Walks the chunks until "data", leaving the file just behind that chunk's header. The format
// chunk must come first: a data chunk without one before it gives false, as does a file that ends
// early.
bool ReadHeader(std::FILE* f, WavInfo* info) {
  unsigned char h[12];
  if (std::fread(h, 1, 12, f) != 12 || std::memcmp(h, "RIFF", 4) || std::memcmp(h + 8, "WAVE", 4)) return false;
  bool haveFormat = false;
  for (;;) {
    unsigned char c[8];
    if (std::fread(c, 1, 8, f) != 8) return false;
    ULONG size = Le32(c + 4);
    if (!std::memcmp(c, "fmt ", 4)) {
      unsigned char fmt[16];
      if (size < 16 || std::fread(fmt, 1, 16, f) != 16) return false;
      info->tag = Le16(fmt);
      info->channels = Le16(fmt + 2);
      info->rate = Le32(fmt + 4);
      info->bits = Le16(fmt + 14);
      haveFormat = true;
      // What is left is an extension to skip, for example 2 bytes of an 18-byte chunk.
      size -= 16;
    } else if (!std::memcmp(c, "data", 4)) {
      info->dataStart = std::ftell(f);
      info->dataSize = size;
      return haveFormat;
    }
    // RIFF chunks are padded to an even length, and the pad byte is not counted in size.
    if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) return false;
  }
}

// One playback: the event routine refills each completed buffer from the
// file and hands it back, until the buffer with the end mark has played.
struct Playback {
  std::FILE* file = nullptr;
  ULONG left = 0;
  ULONG size = 0;
  ULONG mixHandle = 0;
  PMIXERPROC write = nullptr;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool ended = false;  // the end mark is given out
};

std::mutex g_playMutex;  // one mciPlayFile at a time

// Reads the next piece and marks the last one. With 10000 bytes left and a size of 4096, the
// buffers get 4096, 4096 and 1808 bytes, the third with the end mark. A short read also ends the
// data, so a truncated file still finishes; an empty one gives a zero-length buffer with the mark.
void Fill(Playback& pb, MCI_MIX_BUFFER& b) {
  ULONG want = pb.left < pb.size ? pb.left : pb.size;
  ULONG got = want ? static_cast<ULONG>(std::fread(b.pBuffer, 1, want, pb.file)) : 0;
  pb.left = got < want ? 0 : pb.left - got;
  b.ulBufferLength = got;
  b.ulFlags = pb.left == 0 ? MIX_BUFFER_EOS : 0;
  if (pb.left == 0) pb.ended = true;
}

void Finish(Playback& pb) {
  // Notifying under the lock keeps the waiter from returning and destroying pb during the notify.
  std::lock_guard<std::mutex> lock(pb.m);
  pb.done = true;
  pb.cv.notify_all();
}

LONG Event(ULONG, PMCI_MIX_BUFFER pBuffer, ULONG ulFlags) {
  Playback& pb = *reinterpret_cast<Playback*>(pBuffer->ulUserParm);
  if (!(ulFlags & MIX_WRITE_COMPLETE)) return 1;
  if (pBuffer->ulFlags & MIX_BUFFER_EOS) {
    Finish(pb);
  } else if (!pb.ended) {
    // Buffers that complete after the end mark is given out are not refilled, since nothing may
    // follow it.
    Fill(pb, *pBuffer);
    // A refused write must end the playback too, or the caller could wait forever.
    if (pb.write(pb.mixHandle, pBuffer, 1) != 0) Finish(pb);
  }
  return 1;
}

}  // namespace

ULONG PlayWavFile(const char* pszFile) {
  if (!pszFile) return Fail(MCIERR_MISSING_PARAMETER, kNoDevice, "");
  std::lock_guard<std::mutex> serial(g_playMutex);
  Playback pb;
  pb.file = std::fopen(pszFile, "rb");
  if (!pb.file) return Fail(MCIERR_FILE_NOT_FOUND, 0, std::string("cannot open \"") + pszFile + "\"");
  WavInfo info;
  if (!ReadHeader(pb.file, &info) || std::fseek(pb.file, info.dataStart, SEEK_SET) != 0) {
    std::fclose(pb.file);
    return Fail(MCIERR_INVALID_FILE, 0, std::string("\"") + pszFile + "\" has no RIFF WAVE format and data chunks");
  }
  pb.left = info.dataSize;

  MCI_OPEN_PARMS open = {};
  // With MCI_OPEN_TYPE_ID the pointer field carries a numeric device type, not a string.
  open.pszDeviceType = reinterpret_cast<PSZ>(static_cast<ULONG_PTR>(MCI_DEVTYPE_AUDIO_AMPMIX));
  ULONG rc = SendCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open, 0);
  USHORT id = open.usDeviceID;
  MCI_MIXSETUP_PARMS setup = {};
  MCI_BUFFER_PARMS buffers = {};
  std::vector<MCI_MIX_BUFFER> list(4);
  if (rc == 0) {
    setup.ulBitsPerSample = info.bits;
    setup.ulFormatTag = info.tag;
    setup.ulSamplesPerSec = info.rate;
    setup.ulChannels = info.channels;
    setup.ulFormatMode = MCI_PLAY;
    setup.ulDeviceType = MCI_DEVTYPE_WAVEFORM_AUDIO;
    setup.pmixEvent = Event;
    rc = SendCommand(id, MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, &setup, 0);
  }
  if (rc == 0) {
    buffers.ulStructLength = sizeof buffers;
    buffers.ulNumBuffers = static_cast<ULONG>(list.size());
    buffers.ulBufferSize = setup.ulBufferSize;
    buffers.pBufList = list.data();
    rc = SendCommand(id, MCI_BUFFER, MCI_WAIT | MCI_ALLOCATE_MEMORY, &buffers, 0);
  }
  if (rc == 0) {
    pb.size = setup.ulBufferSize;
    pb.mixHandle = setup.ulMixHandle;
    pb.write = setup.pmixWrite;
    ULONG n = 0;
    // A short file stops this loop early, so n, not the list size, is what gets written.
    while (n < list.size() && !pb.ended) {
      list[n].ulUserParm = reinterpret_cast<ULONG_PTR>(&pb);
      Fill(pb, list[n++]);
    }
    rc = setup.pmixWrite(setup.ulMixHandle, list.data(), n);
    if (rc == 0) {
      std::unique_lock<std::mutex> lock(pb.m);
      pb.cv.wait(lock, [&] { return pb.done; });
    }
  }
  // Clean-up also runs after a failed step and ignores its own results, so rc keeps the first
  // error. The stop comes first because the buffers, pb and the file are still in use while the
  // device plays.
  if (id) {
    SendCommand(id, MCI_STOP, MCI_WAIT, nullptr, 0);
    if (buffers.pBufList) SendCommand(id, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &buffers, 0);
    SendCommand(id, MCI_CLOSE, MCI_WAIT, nullptr, 0);
  }
  std::fclose(pb.file);
  return rc;
}

}  // namespace mmpm
