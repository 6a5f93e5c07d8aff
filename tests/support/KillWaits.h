// The waits that the kill tests end: a thread that waits on an event that is
// never posted, on a mutex the test holds, in a long sleep, or in DosRead on
// a pipe that stays empty. The test thread makes the objects and owns them.
#pragma once

#include <gtest/gtest.h>

#include "os2cp.h"

enum class EKillWait { EventWait, MutexWait, Sleep, PipeRead };

inline const char* KillWaitName(EKillWait e) {
  switch (e) {
    case EKillWait::EventWait: return "EventWait";
    case EKillWait::MutexWait: return "MutexWait";
    case EKillWait::Sleep: return "Sleep";
    case EKillWait::PipeRead: return "PipeRead";
  }
  return "?";
}

struct CKillWaits {
  HEV hevNever = 0;   // never posted
  HMTX hmtxHeld = 0;  // owned by the thread that called Create

  // Makes both objects; the mutex is owned by the caller.
  void Create() {
    ASSERT_EQ(DosCreateEventSem(nullptr, &hevNever, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &hmtxHeld, 0, TRUE), NO_ERROR);
  }
  // Blocks in the wait e (hfRead: the pipe's empty read end for PipeRead).
  void Wait(EKillWait e, HFILE hfRead) const {
    switch (e) {
      case EKillWait::EventWait:
        DosWaitEventSem(hevNever, SEM_INDEFINITE_WAIT);
        break;
      case EKillWait::MutexWait:
        DosRequestMutexSem(hmtxHeld, SEM_INDEFINITE_WAIT);
        break;
      case EKillWait::Sleep:
        DosSleep(60000);
        break;
      case EKillWait::PipeRead: {
        char ach[16];
        ULONG cbRead = 0;
        DosRead(hfRead, ach, sizeof ach, &cbRead);
        break;
      }
    }
  }
};
