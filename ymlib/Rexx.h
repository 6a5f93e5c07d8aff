// The Rexx bridge: runs a Rexx procedure from a file as a command with one
// argument string and turns its outcome into one signed number, 0 for
// success. The interpreter is Regina, called through its published API
// (RexxStart, RexxRegisterExitExe, RexxVariablePool) in module "REXX", which
// is loaded when the first procedure runs; this header keeps its types out
// of the program.
#pragma once

#include "os2def.h"

enum : ULONG {
  YM_REXX_RESULT_SIZE = 256,  // the bridge's own result buffer
};

// Runs the procedure in file pszFile with one argument: cchArg characters at
// pszArg, or the whole zero-terminated text when cchArg is -1 (a null text
// is an empty argument). Returns the non-zero code of RexxStart (negative
// Rexx error numbers such as -41; -3, a procedure that cannot be started or
// found, becomes 3), else the procedure's 16-bit return code, sign-extended;
// a return code 0 with a non-empty result gives the result's number
// (YmRexxResultNumber) kept to 16 bits. Prints nothing itself (the
// interpreter reports its own errors on standard error), except when the
// interpreter cannot be loaded (it is loaded at the first call): then one
// line says so, through pfnLine as below, and the result is 3.
//
// A name without "/" is the file in the current directory (the interpreter
// itself would search only its macro path for it). Commands of the procedure
// go to the system's command environment. The interpreter takes SIGINT,
// SIGTERM and SIGHUP when it starts a procedure; the bridge gives them back
// to the layer before the procedure's first clause.
//
// Runs on the calling thread until the procedure ends. The interpreter makes
// no blocking call of the layer, so a thread inside it is not ended by
// YmKillThread; a procedure that never returns lasts until the process ends.
//
// The procedure's "say" and trace lines go through the interpreter's I/O
// exit to pfnLine (the line without its end, cchLine characters), or when
// it is null to standard error, one line each: never to standard output.
typedef void (*PFNYMREXXLINE)(PCSZ pchLine, ULONG cchLine);
LONG YmRexxRun(PCSZ pszFile, PCSZ pszArg, LONG cchArg, PFNYMREXXLINE pfnLine = nullptr);

// The I/O exit that YmRexxRun registers under the name "YmSio": "say" and
// trace lines go to the line handler of the procedure that runs on the
// calling thread (answer 0, handled); reading from the terminal is left to
// the interpreter (answer 1).
long YmRexxSioExit(long lExitNumber, long lSubfunction, unsigned char* pbParm);

// The command exit that YmRexxRun registers under the name "Cmd": sets the
// length of the command's return-code string in the command exit's
// parameter block to 0 and answers 1 (not handled), so that every command
// goes on to its environment. The types are the interpreter's: long exit
// number and subfunction, a pointer to the parameter block.
long YmRexxCmdExit(long lExitNumber, long lSubfunction, unsigned char* pbParm);

// The number of a result string of cchResult characters: "x1F" and "0x1F"
// hexadecimal, "010" decimal after the "0", anything else decimal as a
// whole; the conversion accepts leading blanks and a sign, stops at the
// first character that is no digit, and gives 0 without digits. Values
// beyond 32 bits saturate. An empty (or null) result gives 0.
LONG YmRexxResultNumber(PCSZ pchResult, ULONG cchResult);

// Sets the variable pszName (a symbol: compound names are substituted) of
// the procedure that runs on the calling thread to cchValue characters at
// pszValue (-1: the whole text). Returns RexxVariablePool's result (0 ok,
// 1 new variable, 0x90 when no procedure runs on this thread).
ULONG YmRexxSetVar(PCSZ pszName, PCSZ pszValue, LONG cchValue);
// Sets the variable to the number ulValue in decimal.
ULONG YmRexxSetVarNumber(PCSZ pszName, ULONG ulValue);

// Reports on standard output the return code of registering a Rexx
// function: "rc = RXFUNC_DEFINED = 10" and so on, then "   text" when
// pszText is given and a line end; nothing for 0.
void YmRexxFuncRc(ULONG ulRc, PCSZ pszText = nullptr);
