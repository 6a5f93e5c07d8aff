// The end of a run: waiting until the buffer writer has emptied the ring,
// and the debug playback loop that runs without a device.
#include "Clock.h"
#include "Record.h"
#include "RunError.h"
#include "Trap.h"

namespace {

const ULONG DRAIN_POLL_MS = 100;
const ULONG DRAIN_POLLS_PER_CHECK = 51;  // 5.1 s without progress: give up
const ULONG DEBUG_PLAY_BUFFER = 8192;
const USHORT GRAPH_HELLO = 2;
const ULONG GRAPH_OPEN_FLAGS = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
const ULONG GRAPH_OPEN_MODE = OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_SEQUENTIAL |
                              OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY;

}  // namespace

// The writer takes the rest out of the ring. Every 5.1 s the fill is
// compared with the fill at the last check: unchanged means the writer is
// stuck (an output that takes nothing), and the rest is given up: the
// writer ends, and the bytes not delivered are reported as the run's error.
void CRecord::DrainRing() {
  YM_GUARD("CRecord::DrainRing");
  ringBuffer.Flush();  // the writer takes the rest without waiting for a whole piece
  if (ringBuffer.ulFill == 0 || tidBuffer == 0) return;
  ShowDraining(1);
  ULONG ulLastFill = ringBuffer.ulFill;
  ULONG cPolls = 0;
  while (ringBuffer.ulFill != 0 && tidBuffer != 0) {
    // The writer ends once the run has ended and the ring is empty: its end
    // cuts the wait short.
    WaitForWriter(DRAIN_POLL_MS);
    if (++cPolls < DRAIN_POLLS_PER_CHECK) continue;
    if (ringBuffer.ulFill == ulLastFill) {
      ReportUndelivered(ulLastFill);
      break;
    }
    ulLastFill = ringBuffer.ulFill;
    cPolls = 0;
  }
  ShowDraining(0);
}

void CRecord::ReportUndelivered(ULONG cbLeft) {
  YM_GUARD("CRecord::ReportUndelivered");
  fGiveUp = 1;
  const double dBytesPerSec = static_cast<double>(ulFrameBytes) * ulSamplesPerSec;
  const double dSeconds = dBytesPerSec > 0 ? cbLeft / dBytesPerSec : 0.0;
  ReportRunError(CString("%lu bytes (%.1f s) of the recording were not delivered: %s took "
                         "nothing for 5.1 s",
                         static_cast<unsigned long>(cbLeft), dSeconds,
                         fStdout ? "standard output" : szOutName));
}

// "/debug" playback: the play buffers are filled one after the other as
// fast as they come, and sent to the graph pipe when a reader has it open
// (without a reader the pipe is not opened and playback goes on). The end
// of the file ends the run.
void CRecord::RunDebugPlayback() {
  YM_GUARD("CRecord::RunDebugPlayback");
  memGraph.SetLength(ulMixBufSize);
  if (DosOpen("\\pipe\\graph", &hfGraph, &ulGraphAction, 0, 0, GRAPH_OPEN_FLAGS,
              GRAPH_OPEN_MODE, nullptr) == NO_ERROR) {
    ULONG cbWritten = 0;
    USHORT usHello = GRAPH_HELLO;
    DosWrite(hfGraph, &usHello, sizeof usHello, &cbWritten);
  } else {
    hfGraph = 0;
  }
  static BYTE abBuffer[DEBUG_PLAY_BUFFER];
  ULONG cbFill = ulMixBufSize < DEBUG_PLAY_BUFFER ? ulMixBufSize : DEBUG_PLAY_BUFFER;
  ULONG cb = ReadHandler(abBuffer, cbFill);
  ResetIfPosted(hevStop);
  while (cb > 0 && DosWaitEventSem(hevStop, SEM_IMMEDIATE_RETURN) != NO_ERROR) {
    DosSleep(0);
    cb = ReadHandler(abBuffer, cbFill);
  }
  // The end of the file ends the run, as the end of a played stream does.
  if (!fEnded) EndOfStream();
}
