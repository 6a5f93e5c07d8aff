// The panel thread: every 50 ms (a person sees no more, and the terminal is
// sent no more often) it looks at what the audio thread stored in the
// recorder's snapshot and draws a store made 50 ms or more after the one it
// drew last (a sooner one at the next look, unless a newer store has come by
// then), as the stores were paced when the audio thread drew them. A tick
// that finds nothing new
// marks the thread idle and waits on hevPanel, which the audio thread's next
// store posts, so that a paused or ended run costs no wake-ups; while
// buffers come, the audio thread only stores and makes no call.
#include "ConsoleView.h"
#include "Record.h"
#include "Trap.h"

namespace {

const ULONG PACE_MS = 50;

}  // namespace

void PanelThread(CRecord* pRecord) {
  YM_GUARD("PanelThread");
  CRecord& rec = *pRecord;
  PanelPlace& place = PanelOf(rec);
  for (;;) {
    DosSleep(PACE_MS);
    if (DrawPacedStatus(rec, place.drawn)) continue;
    place.fIdle = 1;
    // A store made before the mark saw no idle thread to wake: drawn here.
    if (DrawPacedStatus(rec, place.drawn)) {
      place.fIdle = 0;
      continue;
    }
    if (DosWaitEventSem(rec.hevPanel, SEM_INDEFINITE_WAIT) != NO_ERROR) return;
    ULONG ulPosts = 0;
    DosResetEventSem(rec.hevPanel, &ulPosts);
  }
}
