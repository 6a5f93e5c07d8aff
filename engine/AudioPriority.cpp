// The priority of the threads that move audio.
#include "AudioPriority.h"

namespace {

// The thread block of a thread the layer knows (ID not 0) lives as long as
// the thread: asked once per thread, not on every buffer. Only the thread
// block: the process block would cost two system calls (process and parent
// IDs).
PTIB OwnThreadBlock() {
  static thread_local PTIB t_ptib = nullptr;
  if (t_ptib) return t_ptib;
  PTIB ptib = nullptr;
  if (DosGetInfoBlocks(&ptib, nullptr) != NO_ERROR || !ptib || !ptib->tib_ptib2) return nullptr;
  if (ptib->tib_ptib2->tib2_ultid != 0) t_ptib = ptib;
  return ptib;
}

}  // namespace

bool RunsTimeCritical(ULONG ulDelta) {
  PTIB ptib = OwnThreadBlock();
  if (!ptib) return false;
  return __atomic_load_n(&ptib->tib_ptib2->tib2_ulpri, __ATOMIC_RELAXED) ==
         ((PRTYC_TIMECRITICAL << 8) | ulDelta);
}

void RaiseAudioThread(ULONG ulDelta) {
  if (!RunsTimeCritical(ulDelta)) DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, LONG(ulDelta), 0);
}

CKeepPriority::CKeepPriority() {
  PTIB ptib = OwnThreadBlock();
  ulPriority = ptib ? __atomic_load_n(&ptib->tib_ptib2->tib2_ulpri, __ATOMIC_RELAXED)
                    : PRTYC_REGULAR << 8;
}

CKeepPriority::~CKeepPriority() {
  PTIB ptib = OwnThreadBlock();
  if (ptib && __atomic_load_n(&ptib->tib_ptib2->tib2_ulpri, __ATOMIC_RELAXED) == ulPriority) return;
  DosSetPriority(PRTYS_THREAD, ulPriority >> 8, LONG(ulPriority & 0xFF), 0);
}
