// The control pipe and the Rexx hook: with "/rexx:file" a recording offers
// its input level line by line ("Pegel N") on a named pipe and runs the
// procedure on a thread of its own, handing it the pipe's name (the FIFO's
// path). The program only writes; the procedure opens the pipe as a client.
#include <cstdio>
#include <cstring>

#include "IfPath.h"
#include "Record.h"
#include "Rexx.h"
#include "Thread.h"
#include "Trap.h"
#include "os2cp.h"

namespace {

const ULONG PIPE_THREAD_STACK = 65536;
// The interpreter recurses deeply for nested calls of a procedure: its
// thread gets the stack of a process's main thread, not the 64 KiB of the
// connect thread (where a deep procedure would overflow and take the whole
// recording with it).
const ULONG REXX_THREAD_STACK = 8 * 1024 * 1024;
const ULONG PIPE_BUFFER = 65536;
const ULONG PIPE_CLIENT_TIMEOUT_MS = 10000;
const ULONG PIPE_LINE_SIZE = 256;
// How long the end of a recording waits for the connect thread (ended at
// its blocking call at once) and for the procedure after the end of its
// input.
const LONG CONNECT_END_MS = 1000;
const LONG REXX_END_MS = 2000;

// Waits until a client opens the pipe, once.
void ConnectThread(HPIPE hPipe) {
  YM_GUARD("ConnectThread");
  DosConnectNPipe(hPipe);
}

// The view of the recording whose procedure runs (there is one recorder;
// the views live as long as the process, and a procedure may outlive the
// recorder).
CRecordView* g_pRexxView = nullptr;
// The procedure's file and its argument, the FIFO's path: copies for the
// same reason, in storage that lives as long as the process.
const size_t REXX_NAME_MAX = 4096;
CHAR g_szRexxProc[REXX_NAME_MAX];
CHAR g_szRexxArg[REXX_NAME_MAX];

// A "say" or trace line of the procedure: on the panel's message row while
// the panel is on the terminal that standard error goes to, else a line on
// standard error. Never on standard output, which may carry the samples.
void ShowRexxLine(PCSZ pchLine, ULONG cchLine) {
  YM_GUARD("ShowRexxLine");
  ULONG ulType = 0, ulAttr = 0;
  const bool fTerminal = DosQueryHType(2, &ulType, &ulAttr) == NO_ERROR &&
                         ulType == HANDTYPE_DEVICE && (ulAttr & 0x0003) == 0x0003;
  const int cch = static_cast<int>(cchLine > 0x7FFF ? 0x7FFF : cchLine);
  if (fTerminal && g_pRexxView) {
    g_pRexxView->ProcedureLine(pchLine, static_cast<ULONG>(cch));
    return;
  }
  std::fprintf(stderr, "%.*s\n", cch, pchLine);
  std::fflush(stderr);
}

// Runs the procedure with the FIFO's path as its argument.
void RexxThread() {
  YM_GUARD("RexxThread");
  // The procedure is the user's code and may spin: it runs at regular
  // priority, not at the time-critical one it inherits from the recorder,
  // so that it can never starve the recording's threads (nor can the
  // commands it starts, which inherit its priority in turn).
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  const LONG lResult = YmRexxRun(g_szRexxProc, g_szRexxArg, -1, ShowRexxLine);
  if (lResult != 0) {
    // Signed: the interpreter's own errors come as negative numbers (-41).
    std::fprintf(stderr, "Rexx Error %ld", static_cast<long>(lResult));
    std::fflush(stderr);
  }
}

// The set-up failed: the recording goes on without pipe and procedure.
void ReportPipeError(PCSZ pszName, APIRET rc) {
  YM_GUARD("ReportPipeError");
  std::fprintf(stderr, "\rcontrol pipe %s: error %lu, Rexx procedure not started\n", pszName,
               static_cast<unsigned long>(rc));
  std::fflush(stderr);
}

}  // namespace

void CRecord::SetRexx(PCSZ pszRexxName) {
  YM_GUARD("CRecord::SetRexx");
  pszRexx = pszRexxName;
  if (!pszRexxName || !IsExistingFile(pszRexxName)) return;

  PPIB ppib = nullptr;
  DosGetInfoBlocks(nullptr, &ppib);
  std::snprintf(szPipeName, sizeof szPipeName, "\\pipe\\Sonilo%lu",
                static_cast<unsigned long>(ppib ? ppib->pib_ulpid : 0));

  // Outbound byte stream, one instance; the layer's writes never block.
  HPIPE h = 0;
  APIRET rc = DosCreateNPipe(szPipeName, &h, NP_ACCESS_OUTBOUND,
                             NP_WAIT | NP_TYPE_BYTE | NP_READMODE_BYTE | 1, PIPE_BUFFER,
                             PIPE_BUFFER, PIPE_CLIENT_TIMEOUT_MS);
  if (rc == NO_ERROR) rc = DosQueryNPipePath(szPipeName, szPipePath, sizeof szPipePath);
  if (rc != NO_ERROR) {
    if (h) {
      DosClose(h);
      DosDeleteNPipe(szPipeName);
    }
    ReportPipeError(szPipeName, rc);
    return;
  }
  hPipe = h;

  YmCreateThread(&tidConnect, ConnectThread, PIPE_THREAD_STACK, hPipe);
  g_pRexxView = pView;
  if (std::strlen(pszRexxName) >= REXX_NAME_MAX) {
    ReportPipeError(szPipeName, ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  std::strcpy(g_szRexxProc, pszRexxName);
  std::strcpy(g_szRexxArg, szPipePath);  // shorter than its own buffer
  YmCreateThread(&tidRexx, RexxThread, REXX_THREAD_STACK);
}

void CRecord::PipeWrite(PCSZ pszName, ULONG ulValue) {
  YM_GUARD("CRecord::PipeWrite");
  const HPIPE h = hPipe;
  if (!h) return;
  CHAR szLine[PIPE_LINE_SIZE];
  const int cch = std::snprintf(szLine, sizeof szLine, "%s %lu\r\n", pszName ? pszName : "",
                                static_cast<unsigned long>(ulValue));
  if (cch <= 0) return;
  const ULONG cb = static_cast<ULONG>(cch) < sizeof szLine ? static_cast<ULONG>(cch)
                                                          : static_cast<ULONG>(std::strlen(szLine));
  // A full pipe (231) or a client that left (109) loses the line.
  ULONG cbWritten = 0;
  DosWrite(h, szLine, cb, &cbWritten);
}

void CRecord::RexxExit() {
  YM_GUARD("CRecord::RexxExit");
  if (!hPipe) return;
  // No client came: the connect thread waits in the layer, where a kill
  // ends it.
  if (tidConnect) YmKillThread(tidConnect, CONNECT_END_MS);
  const HPIPE h = hPipe;
  hPipe = 0;
  DosClose(h);
  DosDeleteNPipe(szPipeName);
  // The interpreter makes no call of the layer at which a kill could end its
  // thread: a procedure that does not end by itself after the end of its
  // input lasts until the process ends, it never holds the program up.
  if (tidRexx) YmKillThread(tidRexx, REXX_END_MS);
}
