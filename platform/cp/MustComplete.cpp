// Must-complete sections: a per-thread nesting count that keeps the blocking
// calls from ending a killed thread (Cancel.h). Leaving the outermost section
// with a kill pending ends the thread there.
#include "Cancel.h"
#include "ThreadTable.h"

namespace {
constexpr ULONG kMaxNesting = 0xFFFF;
}

extern "C" APIRET DosEnterMustComplete(PULONG pulNesting) {
  cp::ThreadFlags& f = cp::Flags();
  if (f.ulMustComplete >= kMaxNesting) return ERROR_INVALID_PARAMETER;
  ++f.ulMustComplete;
  if (cp::ThreadSlot* p = cp::CurrentThreadIfKnown()) p->tib2.tib2_usMCCount = USHORT(f.ulMustComplete);
  if (pulNesting) *pulNesting = f.ulMustComplete;
  return NO_ERROR;
}

extern "C" APIRET DosExitMustComplete(PULONG pulNesting) {
  cp::ThreadFlags& f = cp::Flags();
  if (f.ulMustComplete == 0) {
    if (pulNesting) *pulNesting = 0;
    return ERROR_ALREADY_RESET;
  }
  --f.ulMustComplete;
  if (cp::ThreadSlot* p = cp::CurrentThreadIfKnown()) p->tib2.tib2_usMCCount = USHORT(f.ulMustComplete);
  if (pulNesting) *pulNesting = f.ulMustComplete;
  if (f.ulMustComplete == 0) cp::ActOnPendingKill();
  return NO_ERROR;
}
