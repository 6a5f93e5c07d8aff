// DosGetInfoBlocks: the thread's TIB from its slot, the process's PIB built
// at load. Both are read without allocation, so that signal handlers may
// call it.
#include "InfoBlocks.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "CommandLineBlock.h"
#include "ExceptionChain.h"
#include "SignalDepth.h"
#include "ThreadTable.h"

extern char** environ;

namespace cp {

namespace {

PIB g_pib;
// For a thread that has no slot and cannot get one (signal context, or every
// ID taken): ID 0.
TIB g_tibUnknown;
TIB2 g_tib2Unknown;

char* CopyBlock(const std::string& s) {
  char* p = new char[s.size()];
  std::memcpy(p, s.data(), s.size());
  return p;
}

// NAME=value NUL ... NUL, as at load.
std::string EnvironmentBlock() {
  std::string s;
  for (char** pp = environ; pp && *pp; ++pp) {
    s += *pp;
    s += '\0';
  }
  if (s.empty()) s += '\0';
  s += '\0';
  return s;
}

}  // namespace

void InitInfoBlocks() {
  g_pib.pib_pchcmd = CopyBlock(BuildCommandLineBlock(ProcessArguments()));
  g_pib.pib_pchenv = CopyBlock(EnvironmentBlock());
  g_pib.pib_ultype = 2;  // a text-mode program
  g_tibUnknown.tib_ptib2 = &g_tib2Unknown;
  g_tib2Unknown.tib2_ulpri = PRTYC_REGULAR << 8;
}

}  // namespace cp

extern "C" APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
  if (pptib) {
    cp::ThreadSlot* p = cp::CurrentThreadIfKnown();
    if (!p && !cp::InSignalContext()) p = cp::CurrentThread();
    PTIB ptib = p ? &p->tib : &cp::g_tibUnknown;
    ptib->tib_pexchain = cp::ChainHead();
    *pptib = ptib;
  }
  if (pppib) {
    cp::g_pib.pib_ulpid = ULONG(getpid());
    cp::g_pib.pib_ulppid = ULONG(getppid());
    *pppib = &cp::g_pib;
  }
  return NO_ERROR;
}
