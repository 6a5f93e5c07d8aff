// The priority of the threads that move audio.
//
// Only the mixer's thread (play fills, captured buffers) and the ring's
// writer run time critical, which the platform makes SCHED_FIFO where the
// user may; every other thread of the program (main, keyboard, clock,
// mouse, pipe and Rexx threads) stays at the regular class. A user without
// the privilege runs them at SCHED_OTHER, and nothing is said: audio goes
// on as on any desktop program.
#pragma once

#include "os2cp.h"

// True when the calling thread's recorded priority is time critical with
// this delta (an atomic load of its information block, no system call).
bool RunsTimeCritical(ULONG ulDelta);

// Puts the calling thread at time critical with this delta, unless it
// already runs there: cheap enough for every buffer.
void RaiseAudioThread(ULONG ulDelta);

// Keeps the calling thread's priority over a scope: the play buffers that
// Start fills on the caller (main at the start, the keyboard or the mouse
// thread after a seek) would raise it, and it is no audio thread.
class CKeepPriority {
 public:
  CKeepPriority();
  ~CKeepPriority();
  CKeepPriority(const CKeepPriority&) = delete;
  CKeepPriority& operator=(const CKeepPriority&) = delete;

 private:
  ULONG ulPriority;  // class << 8 | level, as the information block holds it
};
