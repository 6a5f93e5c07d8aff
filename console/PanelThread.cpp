// The panel thread: the audio thread stores a buffer's numbers in the
// recorder's snapshot and posts hevPanel; this thread draws the newest
// store and then rests 50 ms (a person sees no more, and the terminal is
// sent no more often). Posts meanwhile leave the event posted, so that the
// newest store is drawn right after the rest; with no post it waits without
// waking.
#include "ConsoleView.h"
#include "Record.h"
#include "Trap.h"

namespace {

const ULONG PACE_MS = 50;

}  // namespace

void PanelThread(CRecord* pRecord) {
  YM_GUARD("PanelThread");
  CRecord& rec = *pRecord;
  for (;;) {
    if (DosWaitEventSem(rec.hevPanel, SEM_INDEFINITE_WAIT) != NO_ERROR) return;
    ULONG ulPosts = 0;
    DosResetEventSem(rec.hevPanel, &ulPosts);
    DrawPacedStatus(rec, PanelOf(rec).drawn);
    DosSleep(PACE_MS);
  }
}
