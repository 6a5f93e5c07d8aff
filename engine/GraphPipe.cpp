// The graph pipe's records: sample and interpolation base per frame.
#include "GraphPipe.h"

#include <cstring>

#include "Record.h"
#include "Trap.h"

namespace {

const SHORT GRAPH_MARK_16 = 32000;
const UCHAR GRAPH_MARK_8 = 0xFD;
const ULONG GRAPH_RECORDS_PER_WRITE = 512;  // 2048 bytes a write
const ULONG GRAPH_WAIT_MS = 1000;

// The first-channel sample of a frame as a signed 16-bit value: wider
// integers by their top 16 bits, floats scaled by 32767 and limited.
SHORT FirstSample(const BYTE* pbFrame, ULONG ulBits, bool fFloat) {
  if (fFloat) {
    double d = 0.0;
    if (ulBits == 64) {
      std::memcpy(&d, pbFrame, sizeof d);
    } else {
      float f;
      std::memcpy(&f, pbFrame, sizeof f);
      d = f;
    }
    d *= 32767.0;
    return static_cast<SHORT>(d < -32768.0 ? -32768.0 : d > 32767.0 ? 32767.0 : d == d ? d : 0.0);
  }
  if (ulBits >= 16) {
    SHORT s;
    std::memcpy(&s, pbFrame + ulBits / 8 - 2, sizeof s);
    return s;
  }
  return static_cast<SHORT>((LONG(pbFrame[0]) - 128) * 256);
}

}  // namespace

void SendGraph(CRecord& rec, PBYTE pb, ULONG cb) {
  YM_GUARD("SendGraph");
  if (!rec.hfGraph || cb == 0) return;
  const ULONG ulBits = rec.wav.header.usBitsPerSample;
  const ULONG ulAlign = rec.wav.BlockAlign() ? rec.wav.BlockAlign() : 1;
  const bool fFloat = rec.wav.Coding() == SampleCoding::FloatLE;
  if (ulBits == 16 && cb >= sizeof(SHORT))
    std::memcpy(pb, &GRAPH_MARK_16, sizeof GRAPH_MARK_16);
  else if (ulBits != 16)
    pb[0] = GRAPH_MARK_8;

  const SHORT* psTrace = reinterpret_cast<const SHORT*>(rec.memGraph.Data());
  const ULONG cTrace = psTrace ? rec.memGraph.Length() / sizeof(SHORT) : 0;
  SHORT asRecords[2 * GRAPH_RECORDS_PER_WRITE];
  const ULONG cFrames = cb / ulAlign;
  for (ULONG i = 0; i < cFrames;) {
    ULONG c = 0;
    for (; c < GRAPH_RECORDS_PER_WRITE && i < cFrames; c++, i++) {
      asRecords[2 * c] = FirstSample(pb + i * ulAlign, ulBits, fFloat);
      asRecords[2 * c + 1] = i < cTrace ? psTrace[i] : 0;
    }
    ULONG cbWritten = 0;
    // A reader that went away, or that takes nothing for a second (stopped
    // reading): the pipe is given up and playback goes on without it. A
    // write of up to 4096 bytes into a pipe with room does not block.
    if (DosWaitWrite(rec.hfGraph, GRAPH_WAIT_MS) != NO_ERROR ||
        DosWrite(rec.hfGraph, asRecords, c * 2 * sizeof(SHORT), &cbWritten) != NO_ERROR) {
      DosClose(rec.hfGraph);
      rec.hfGraph = 0;
      return;
    }
  }
}
