// A must-complete section as a scoped object: while it is entered, the
// calling thread cannot be ended from outside (DosKillThread and the
// asynchronous signals wait until it is left). It is left when the object
// ends, also when an exception passes through, and only if it was entered.
//
// Leaving the outermost section lets a kill that arrived meanwhile act at
// once: the thread's stack then unwinds from here. That is why Leave and the
// destructor may throw (the unwinding of a killed thread), and why every
// destructor that holds a section must be noexcept(false).
#pragma once

#include "os2cp.h"

class CYmMustComplete {
 public:
  CYmMustComplete() noexcept {
    ULONG ulNesting = 0;
    fEntered = DosEnterMustComplete(&ulNesting) == NO_ERROR;
  }
  ~CYmMustComplete() noexcept(false) { Leave(); }
  CYmMustComplete(const CYmMustComplete&) = delete;
  CYmMustComplete& operator=(const CYmMustComplete&) = delete;

  // Leaves the section early (once).
  void Leave() {
    if (fEntered) {
      ULONG ulNesting = 0;
      DosExitMustComplete(&ulNesting);
      fEntered = false;
    }
  }

 private:
  bool fEntered;
};
