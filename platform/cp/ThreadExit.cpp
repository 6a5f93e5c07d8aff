// DosExit: the end of a thread or of the process.
#include <pthread.h>

#include "ExceptionDispatch.h"
#include "ProcessEnd.h"
#include "ThreadTable.h"

extern "C" void DosExit(ULONG ulAction, ULONG ulResult) {
  if (ulAction == EXIT_PROCESS) cp::EndProcess(ulResult);
  cp::ThreadSlot* p = cp::CurrentThread();
  if (p) p->ulExitResult = ulResult;
  cp::DispatchTermination(XCPT_PROCESS_TERMINATE);
  // Unwinds the stack; the end of the thread is recorded afterwards, and the
  // last thread's end ends the process with ulResult (ThreadTable.cpp).
  pthread_exit(nullptr);
}
