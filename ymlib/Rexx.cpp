// YmRexxRun: one procedure through RexxStart, with the command exit and an
// initialisation exit that keeps the interrupt signals with the layer.
#include "Rexx.h"

#include <cstdio>
#include <string>

#include "RexxApi.h"
#include "Trap.h"
#include "os2cp.h"

namespace {

const char kCmdExit[] = "Cmd";
const char kInitExit[] = "YmInit";
const char kSioExit[] = "YmSio";

// The line handler of the procedure that runs on this thread.
thread_local PFNYMREXXLINE t_pfnLine = nullptr;

void LineToStderr(PCSZ pchLine, ULONG cchLine) {
  YM_GUARD("LineToStderr");
  std::fwrite(pchLine, 1, cchLine, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
// Regina's name for commands through the system's shell.
const char kCommandEnv[] = "SYSTEM";

// The initialisation exit, called once before the procedure's first clause:
// the interpreter has just taken SIGINT, SIGTERM and SIGHUP with handlers of
// its own, which would keep a signal from ending the program's run; they go
// back to the layer.
rexx::LONG InitExit(rexx::LONG, rexx::LONG, rexx::PEXIT) {
  YM_GUARD("InitExit");
  DosReclaimInterruptSignals();
  return RXEXIT_HANDLED;
}

// The file name as the interpreter is to open it.
std::string ProcedurePath(PCSZ pszFile) {
  YM_GUARD("ProcedurePath");
  std::string str(pszFile);
  if (str.find('/') == std::string::npos) str.insert(0, "./");
  return str;
}

}  // namespace

long YmRexxCmdExit(long lExitNumber, long lSubfunction, unsigned char* pbParm) {
  YM_GUARD("YmRexxCmdExit");
  (void)lExitNumber;
  (void)lSubfunction;
  if (pbParm) reinterpret_cast<rexx::RXCMDHST_PARM*>(pbParm)->rxcmd_retc.strlength = 0;
  return RXEXIT_NOT_HANDLED;
}

long YmRexxSioExit(long lExitNumber, long lSubfunction, unsigned char* pbParm) {
  YM_GUARD("YmRexxSioExit");
  if (lExitNumber != RXSIO || !pbParm) return RXEXIT_NOT_HANDLED;
  if (lSubfunction != RXSIOSAY && lSubfunction != RXSIOTRC) return RXEXIT_NOT_HANDLED;
  // Both blocks hold just the line.
  const rexx::RXSTRING& rx = reinterpret_cast<rexx::RXSIOSAY_PARM*>(pbParm)->rxsio_string;
  const PFNYMREXXLINE pfn = t_pfnLine ? t_pfnLine : LineToStderr;
  pfn(rx.strptr ? rx.strptr : "", static_cast<ULONG>(rx.strptr ? rx.strlength : 0));
  return RXEXIT_HANDLED;
}

LONG YmRexxRun(PCSZ pszFile, PCSZ pszArg, LONG cchArg, PFNYMREXXLINE pfnLine) {
  YM_GUARD("YmRexxRun");
  if (!pszFile || !*pszFile) return 3;  // as for a procedure that is not found
  const CRexxApi* pApi = YmRexxApi();
  if (!pApi) {
    static const char kNoInterpreter[] =
        "Rexx: the interpreter (module REXX, libregina.so.3) could not be loaded";
    (pfnLine ? pfnLine : LineToStderr)(kNoInterpreter, sizeof kNoInterpreter - 1);
    return 3;  // the procedure cannot be started
  }

  rexx::RXSTRING rxArg;
  rxArg.strptr = const_cast<char*>(pszArg ? pszArg : "");
  rxArg.strlength = 0;
  if (pszArg) rxArg.strlength = cchArg == -1 ? std::char_traits<char>::length(pszArg)
                                             : static_cast<rexx::ULONG>(cchArg < 0 ? 0 : cchArg);

  // The exits are registered on every call: the interpreter keeps them per
  // thread. The user area's first two bytes are 0.
  rexx::UCHAR abUser[8] = {};
  pApi->pfnRegisterExitExe(kCmdExit, &YmRexxCmdExit, abUser);
  pApi->pfnRegisterExitExe(kInitExit, &InitExit, abUser);
  pApi->pfnRegisterExitExe(kSioExit, &YmRexxSioExit, abUser);
  rexx::RXSYSEXIT aExits[4] = {{const_cast<char*>(kCmdExit), RXCMD},
                               {const_cast<char*>(kInitExit), RXINI},
                               {const_cast<char*>(kSioExit), RXSIO},
                               {nullptr, RXENDLST}};
  t_pfnLine = pfnLine;

  // The result goes into the bridge's buffer when it fits; the interpreter
  // allocates a larger one itself, which is freed here.
  char achResult[YM_REXX_RESULT_SIZE];
  rexx::RXSTRING rxResult;
  rxResult.strptr = achResult;
  rxResult.strlength = sizeof achResult;
  rexx::SHORT sRc = 0;

  const std::string strPath = ProcedurePath(pszFile);
  const rexx::APIRET rcStart = pApi->pfnStart(1, &rxArg, strPath.c_str(), nullptr, kCommandEnv,
                                               RXCOMMAND, aExits, &sRc, &rxResult);
  DosReclaimInterruptSignals();  // also when the procedure never started
  t_pfnLine = nullptr;

  LONG lResult;
  const LONG lStart = static_cast<LONG>(rcStart);
  if (lStart == -3)
    lResult = 3;
  else if (lStart != 0)
    lResult = lStart;
  else {
    SHORT sCode = sRc;
    if (sCode == 0 && rxResult.strptr && rxResult.strlength > 0)
      sCode = static_cast<SHORT>(static_cast<USHORT>(YmRexxResultNumber(
          rxResult.strptr, static_cast<ULONG>(rxResult.strlength)) & 0xFFFF));
    lResult = sCode;
  }
  if (rxResult.strptr && rxResult.strptr != achResult) pApi->pfnFreeMemory(rxResult.strptr);
  return lResult;
}
