// TEMPORARY, NOT FOR SHIPPING: minimal bodies of CRecord members that other
// parts of the program own (the keyboard and mouse threads, the play path,
// the control pipe), so that the recorder links and its tests run before
// those land. Whoever lands one of these members deletes its body here (and
// this file with the last one).
#include "Record.h"
#include "Trap.h"

void CRecord::SetRexx(PCSZ pszRexxName) {
  YM_GUARD("CRecord::SetRexx");
  pszRexx = pszRexxName;
}

void CRecord::PipeWrite(PCSZ, ULONG) {
  YM_GUARD("CRecord::PipeWrite");
}
