// Trap report: one ".EXC" file of length-prefixed records per reported
// exception, then the end of the program at the next guard outward.
//
// Runs inside signal handlers (hardware faults): no allocation, no stdio,
// only layer calls that are async-signal-safe and fixed buffers.
#include "TrapReport.h"

#include <cstdlib>

#include "Contact.h"
#include "FaultSizes.h"
#include "TrapReportDir.h"

namespace {

HMTX CreateTrapMutex() {
  HMTX hmtx = 0;
  DosCreateMutexSem(nullptr, &hmtx, 0, FALSE);
  return hmtx;
}

HMTX g_hmtxTrap = CreateTrapMutex();
volatile TID g_tidLastReport = 0;

constexpr ULONG kPage = 4096;
constexpr ULONG kMaxDump = 65536;
constexpr ULONG kHeaderSize = 152;
constexpr ULONG kModuleSize = 273;
constexpr ULONG kModuleNameSize = 261;
constexpr ULONG kReportRecordSize = 36;
constexpr ULONG kChainEntrySize = 22;
constexpr ULONG kContextSize = 176;
constexpr ULONG kRegionSize = 28;
constexpr int kRegisters = 9;
constexpr int kMaxDumps = 20;

void Put32(BYTE* p, ULONG ul) {
  p[0] = static_cast<BYTE>(ul);
  p[1] = static_cast<BYTE>(ul >> 8);
  p[2] = static_cast<BYTE>(ul >> 16);
  p[3] = static_cast<BYTE>(ul >> 24);
}

ULONG Low32(ULONG_PTR ul) { return static_cast<ULONG>(ul); }
ULONG Low32(const void* pv) { return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(pv)); }

void Copy(BYTE* pTarget, const void* pSource, size_t cb) {
  const BYTE* p = static_cast<const BYTE*>(pSource);
  for (size_t i = 0; i < cb; ++i) pTarget[i] = p[i];
}

size_t Length(const char* psz) {
  size_t n = 0;
  while (psz[n]) ++n;
  return n;
}

// Writes one record: its length word, then the bytes.
void WriteRecord(HFILE hf, const void* pData, ULONG cb) {
  BYTE abLength[4];
  Put32(abLength, cb);
  ULONG ulDone;
  DosWrite(hf, abLength, 4, &ulDone);
  if (cb) DosWrite(hf, pData, cb, &ulDone);
}

void CurrentBlocks(PTIB* pptib, PPIB* pppib) {
  *pptib = nullptr;
  *pppib = nullptr;
  DosGetInfoBlocks(pptib, pppib);
}

TID CurrentTid() {
  PTIB ptib;
  PPIB ppib;
  CurrentBlocks(&ptib, &ppib);
  return ptib && ptib->tib_ptib2 ? ptib->tib_ptib2->tib2_ultid : 0;
}

// ------------------------------------------------------------ file name

// A report's name: "DDHHMMSS" from the clock, then "-n" for a suffix
// number n above 0, then ".EXC".
constexpr size_t kStampSize = 8;
constexpr size_t kNameSize = kStampSize + 1 + 10 + 5;  // "-" and up to ten digits, ".EXC" and NUL
constexpr ULONG kMaxSuffix = 9999;

void ReportStamp(char* pchStamp) {
  DATETIME dt{};
  DosGetDateTime(&dt);
  const UCHAR ab[4] = {dt.day, dt.hours, dt.minutes, dt.seconds};
  for (int i = 0; i < 4; ++i) {
    pchStamp[2 * i] = static_cast<char>('0' + ab[i] / 10 % 10);
    pchStamp[2 * i + 1] = static_cast<char>('0' + ab[i] % 10);
  }
}

void ReportName(char* pszName, const char* pchStamp, ULONG ulSuffix) {
  Copy(reinterpret_cast<BYTE*>(pszName), pchStamp, kStampSize);
  size_t n = kStampSize;
  if (ulSuffix) {
    char achDigits[10];
    size_t cDigits = 0;
    for (ULONG ul = ulSuffix; ul; ul /= 10) achDigits[cDigits++] = static_cast<char>('0' + ul % 10);
    pszName[n++] = '-';
    while (cDigits) pszName[n++] = achDigits[--cDigits];
  }
  Copy(reinterpret_cast<BYTE*>(pszName + n), ".EXC", 5);
}

// The report's path: the directory, a separator and the name; false when
// it does not fit.
bool BuildPath(char* pszPath, size_t cbPath, const char* pszDir, const char* pchStamp,
               ULONG ulSuffix) {
  char szName[kNameSize];
  ReportName(szName, pchStamp, ulSuffix);
  const size_t cbName = Length(szName) + 1;
  size_t nKeep = Length(pszDir);
  if (nKeep + 1 + cbName > cbPath) return false;
  Copy(reinterpret_cast<BYTE*>(pszPath), pszDir, nKeep);
  if (nKeep && pszPath[nKeep - 1] != '/') pszPath[nKeep++] = '/';
  Copy(reinterpret_cast<BYTE*>(pszPath + nKeep), szName, cbName);
  return true;
}

// Creates the report new, never replacing a file: deny read and write,
// which the layer creates with mode 0600. ERROR_OPEN_FAILED: the name is
// taken.
APIRET CreateReport(const char* pszPath, PHFILE phf) {
  ULONG ulAction = 0;
  return DosOpen(pszPath, phf, &ulAction, 0, FILE_NORMAL,
                 OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                 OPEN_FLAGS_FAIL_ON_ERROR | OPEN_FLAGS_SEQUENTIAL | OPEN_SHARE_DENYREADWRITE |
                     OPEN_ACCESS_WRITEONLY,
                 nullptr);
}

// Creates the report in pszDir under a new name from the clock: when that
// is taken (a report of the same second, or of the same time a month ago),
// under the name with the next suffix, until a new file is made. False when
// the directory takes no new file.
bool CreateReportIn(const char* pszDir, PHFILE phf, char* pszPath, size_t cbPath) {
  char achStamp[kStampSize];
  ReportStamp(achStamp);
  for (ULONG ulSuffix = 0; ulSuffix <= kMaxSuffix; ++ulSuffix) {
    if (!BuildPath(pszPath, cbPath, pszDir, achStamp, ulSuffix)) return false;
    const APIRET rc = CreateReport(pszPath, phf);
    if (rc == NO_ERROR) return true;
    if (rc != ERROR_OPEN_FAILED) return false;
  }
  return false;
}

const char* EnvValue(const char* pszName) {
  PCSZ pszValue = nullptr;
  return DosScanEnv(pszName, &pszValue) == NO_ERROR ? pszValue : nullptr;
}

// The state directory is made when missing, but under HOME only when HOME
// is a directory of the user's own: a HOME that points nowhere gets no
// directories made for it (the next candidate serves).
bool MayMakeStateDir() {
  const char* pszState = EnvValue("XDG_STATE_HOME");
  if (pszState && pszState[0] == '/') return true;
  const char* pszHome = EnvValue("HOME");
  return pszHome && DosQueryOwnDir(pszHome, FALSE) == NO_ERROR;
}

// The report goes where the user finds it and may write: the candidates of
// TrapReportDir.h in order, each only when it is a directory of the user's
// own (the state directory is made when missing). A directory that takes no
// new report moves on to the next candidate.
bool OpenReportFile(PHFILE phf, char* pszPath, size_t cbPath) {
  char szDir[600];
  for (int i = 0; i < YM_TRAP_DIR_COUNT; ++i) {
    if (!YmTrapDirCandidate(i, EnvValue, szDir, sizeof szDir)) continue;
    if (DosQueryOwnDir(szDir, i == YM_TRAP_DIR_STATE && MayMakeStateDir()) != NO_ERROR) continue;
    if (CreateReportIn(szDir, phf, pszPath, cbPath)) return true;
  }
  return false;
}

void Say(const char* psz) {
  ULONG ulDone;
  DosWrite(2, psz, static_cast<ULONG>(Length(psz)), &ulDone);
}

// The program's last line names the report, so that the user can send it.
void SayWhere(const char* pszPath) {
  if (!pszPath) {
    Say("no trap report could be written\n");
    return;
  }
  Say("please send file ");
  Say(pszPath);
  Say(" to " YM_CONTACT_ADDRESS "\n");
}

// ------------------------------------------------------- memory regions

bool Usable(ULONG fl) {
  return (fl & PAG_COMMIT) && (fl & PAG_READ) && !(fl & PAG_EXECUTE) && !(fl & PAG_FREE);
}

struct Region {
  APIRET rc = 0;
  ULONG cb = 0;
  ULONG fl = 0;
  ULONG_PTR ulBase = 0;
  ULONG cbBase = 0;
  ULONG_PTR ulStart = 0;  // first committed, readable, non-executable page
};

// Steps down page by page to the allocation base; steps up from the base to
// the first usable page. On a 64-bit address space both searches are
// bounded: the downward one to kMaxStepsDown pages (the base is then the
// page where it stopped), the upward one skips each run of equal
// attributes whole and stops after kMaxRunsUp runs or at the end of the
// address space.
constexpr int kMaxStepsDown = 1024;
constexpr int kMaxRunsUp = 64;

class RegionFinder {
 public:
  Region Find(ULONG_PTR ulValue) {
    Region r;
    if (!ulValue) return r;
    r.rc = DosQueryMem(reinterpret_cast<PVOID>(ulValue), &r.cb, &r.fl);
    if (r.rc != NO_ERROR) {
      r.cb = r.fl = 0;
      return r;
    }
    if (m_ulLastBase && ulValue >= m_ulLastBase && ulValue <= m_ulLastValue) {
      r.ulBase = m_ulLastBase;
    } else {
      ULONG_PTR ulPage = ulValue & ~static_cast<ULONG_PTR>(kPage - 1);
      for (int i = 0; i < kMaxStepsDown && ulPage >= kPage; ++i) {
        ULONG cb = 0, fl = 0;
        if (DosQueryMem(reinterpret_cast<PVOID>(ulPage), &cb, &fl) != NO_ERROR) break;
        if (fl & PAG_BASE) break;
        ulPage -= kPage;
      }
      r.ulBase = ulPage;
    }
    m_ulLastBase = r.ulBase;
    m_ulLastValue = ulValue;
    ULONG fl = 0;
    DosQueryMem(reinterpret_cast<PVOID>(r.ulBase), &r.cbBase, &fl);
    ULONG_PTR ulPage = r.ulBase;
    for (int i = 0; i < kMaxRunsUp; ++i) {
      ULONG cb = 0;
      fl = 0;
      if (DosQueryMem(reinterpret_cast<PVOID>(ulPage), &cb, &fl) != NO_ERROR) break;
      if (Usable(fl)) {
        r.ulStart = ulPage;
        break;
      }
      const ULONG_PTR ulRun = (static_cast<ULONG_PTR>(cb) + kPage - 1) & ~static_cast<ULONG_PTR>(kPage - 1);
      const ULONG_PTR ulStep = ulRun ? ulRun : kPage;
      if (ulPage > ~static_cast<ULONG_PTR>(0) - ulStep) break;
      ulPage += ulStep;
    }
    return r;
  }

 private:
  ULONG_PTR m_ulLastBase = 0;
  ULONG_PTR m_ulLastValue = 0;
};

// ------------------------------------------------------------- records

void BuildHeader(BYTE* ab, PTIB ptib, PPIB ppib, CYmGuard* pGuard) {
  for (ULONG i = 0; i < kHeaderSize; ++i) ab[i] = 0;
  Put32(ab, 9);
  if (ptib) {
    Put32(ab + 107, Low32(ptib->tib_pstack));
    Put32(ab + 111, Low32(ptib->tib_pstacklimit));
    if (ptib->tib_ptib2) {
      Put32(ab + 115, ptib->tib_ptib2->tib2_ultid);
      Put32(ab + 119, __atomic_load_n(&ptib->tib_ptib2->tib2_ulpri, __ATOMIC_RELAXED));
    }
  }
  if (ppib) {
    Put32(ab + 123, ppib->pib_ulpid);
    Put32(ab + 127, ppib->pib_ulppid);
  }
  ab[131] = pGuard->HasValues() ? 1 : 0;
  for (int i = 0; i < 4; ++i) Put32(ab + 136 + 4 * i, pGuard->Value(i + 1));
}

void WriteModule(HFILE hf, ULONG_PTR ulEip) {
  BYTE ab[kModuleSize] = {};
  HMODULE hmod = 0;
  ULONG ulObject = 0, ulOffset = 0;
  DosQueryModFromEIP(&hmod, &ulObject, kModuleNameSize, reinterpret_cast<PCHAR>(ab + 12), &ulOffset,
                     ulEip);
  ab[kModuleSize - 1] = 0;
  Put32(ab, hmod);
  Put32(ab + 4, ulObject);
  Put32(ab + 8, ulOffset);
  WriteRecord(hf, ab, kModuleSize);
}

void WriteCommandLine(HFILE hf, PPIB ppib) {
  const char* pch = ppib ? ppib->pib_pchcmd : nullptr;
  if (!pch) {
    const BYTE abEmpty[3] = {0, 0, 0};
    WriteRecord(hf, abEmpty, 3);
    return;
  }
  // program name NUL arguments NUL NUL: up to and including the last NUL
  size_t n = Length(pch) + 1;
  n += Length(pch + n) + 1;
  ++n;
  WriteRecord(hf, pch, static_cast<ULONG>(n));
}

void WriteReportRecord(HFILE hf, PEXCEPTIONREPORTRECORD p) {
  BYTE ab[kReportRecordSize];
  Put32(ab, p->ExceptionNum);
  Put32(ab + 4, p->fHandlerFlags);
  Put32(ab + 8, Low32(p->NestedExceptionReportRecord));
  Put32(ab + 12, Low32(p->ExceptionAddress));
  Put32(ab + 16, p->cParameters);
  for (int i = 0; i < 4; ++i) Put32(ab + 20 + 4 * i, Low32(p->ExceptionInfo[i]));
  WriteRecord(hf, ab, kReportRecordSize);
}

// The guards outward from G, innermost first. The layer's chain holds only
// registrations the program made, so every record outward from G is visited.
void WriteChain(HFILE hf, CYmGuard* pGuard) {
  for (PEXCEPTIONREGISTRATIONRECORD p = pGuard->reg.prev_structure;
       p && p != END_OF_CHAIN && reinterpret_cast<ULONG_PTR>(p) >= 10; p = p->prev_structure) {
    BYTE ab[kChainEntrySize] = {};
    CYmGuard* pOuter = CYmGuard::FromRegistration(p);
    if (!pOuter) {
      WriteRecord(hf, ab, kChainEntrySize);
      continue;
    }
    ab[0] = pOuter->HasValues() ? 1 : 0;
    for (int i = 0; i < 4; ++i) Put32(ab + 5 + 4 * i, pOuter->Value(i + 1));
    const char* pszName = pOuter->Name();
    size_t n = *pszName ? Length(pszName) + 1 : 0;
    ab[21] = static_cast<BYTE>(n);
    WriteRecord(hf, ab, kChainEntrySize);
    ULONG ulDone;
    if (n) DosWrite(hf, pszName, static_cast<ULONG>(n), &ulDone);
  }
}

void WriteContext(HFILE hf, PCONTEXTRECORD pc) {
  BYTE ab[kContextSize] = {};
  if (pc) {
    Put32(ab, pc->ContextFlags);
    for (int i = 0; i < 7; ++i) Put32(ab + 4 + 4 * i, pc->ctx_env[i]);
    Copy(ab + 32, pc->ctx_stack, 80);
    const ULONG aul[] = {pc->ctx_SegGs,        pc->ctx_SegFs,        pc->ctx_SegEs,
                         pc->ctx_SegDs,        Low32(pc->ctx_RegEdi), Low32(pc->ctx_RegEsi),
                         Low32(pc->ctx_RegEax), Low32(pc->ctx_RegEbx), Low32(pc->ctx_RegEcx),
                         Low32(pc->ctx_RegEdx), Low32(pc->ctx_RegEbp), Low32(pc->ctx_RegEip),
                         pc->ctx_SegCs,        pc->ctx_EFlags,       Low32(pc->ctx_RegEsp),
                         pc->ctx_SegSs};
    for (size_t i = 0; i < sizeof aul / sizeof aul[0]; ++i) Put32(ab + 112 + 4 * i, aul[i]);
  }
  WriteRecord(hf, ab, kContextSize);
}

struct Registers {
  const char* apszName[kRegisters] = {"EAX", "EBX", "ECX", "EDX", "ESI",
                                      "EDI", "EIP", "ESP", "EBP"};
  ULONG_PTR aulValue[kRegisters] = {};
  Region aRegion[kRegisters];
};

void ReadRegisters(PCONTEXTRECORD pc, Registers* pr) {
  if (!pc) return;
  const ULONG_PTR aul[kRegisters] = {pc->ctx_RegEax, pc->ctx_RegEbx, pc->ctx_RegEcx,
                                     pc->ctx_RegEdx, pc->ctx_RegEsi, pc->ctx_RegEdi,
                                     pc->ctx_RegEip, pc->ctx_RegEsp, pc->ctx_RegEbp};
  for (int i = 0; i < kRegisters; ++i) pr->aulValue[i] = aul[i];
}

void WriteRegions(HFILE hf, Registers* pr, RegionFinder* pFinder) {
  BYTE ab[kRegionSize * kRegisters] = {};
  for (int i = 0; i < kRegisters; ++i) {
    BYTE* p = ab + kRegionSize * i;
    Copy(p, pr->apszName[i], 4);
    Put32(p + 4, Low32(pr->aulValue[i]));
    Region& r = pr->aRegion[i];
    r = pFinder->Find(pr->aulValue[i]);
    if (pr->aulValue[i] && r.rc == NO_ERROR) {
      Put32(p + 8, r.cb);
      Put32(p + 12, Low32(r.ulBase));
      Put32(p + 16, r.cbBase);
      Put32(p + 20, r.fl);
    }
    Put32(p + 24, r.rc);
  }
  WriteRecord(hf, ab, sizeof ab);
}

void WriteDump(HFILE hf, ULONG_PTR ulAddress) {
  ULONG cb = 0, fl = 0;
  if (DosQueryMem(reinterpret_cast<PVOID>(ulAddress), &cb, &fl) != NO_ERROR || !Usable(fl)) return;
  const ULONG n = cb < kMaxDump ? cb : kMaxDump;
  BYTE ab[12];
  Put32(ab, n + 12);
  Put32(ab + 4, cb);
  Put32(ab + 8, Low32(ulAddress));
  ULONG ulDone;
  DosWrite(hf, ab, sizeof ab, &ulDone);
  DosWrite(hf, reinterpret_cast<const void*>(ulAddress), n, &ulDone);
}

void WriteDumps(HFILE hf, Registers* pr, PTIB ptib, CYmGuard* pGuard, RegionFinder* pFinder) {
  ULONG_PTR aul[kMaxDumps] = {};
  int n = 0;
  for (int i = 0; i < kRegisters; ++i) aul[n++] = pr->aRegion[i].ulStart;
  aul[n++] = ptib ? pFinder->Find(reinterpret_cast<ULONG_PTR>(ptib->tib_pstack)).ulStart : 0;
  const int aiPaged[] = {0, 1, 2, 3, 4, 5, 7, 8};  // EAX..EDI, ESP, EBP
  for (int i : aiPaged) aul[n++] = pr->aulValue[i] & ~static_cast<ULONG_PTR>(kPage - 1);
  if (pGuard->HasValues()) {
    aul[n++] = pFinder->Find(pGuard->Value(3)).ulStart;
    aul[n++] = pFinder->Find(pGuard->Value(4)).ulStart;
  }
  for (int i = 0; i < n; ++i) {
    bool fRepeat = false;
    for (int j = 0; j < i; ++j) fRepeat = fRepeat || aul[j] == aul[i];
    if (aul[i] && !fRepeat) WriteDump(hf, aul[i]);
  }
}

void Beeps() {
  DosBeep(2000, 30);
  DosBeep(3000, 30);
  DosBeep(4000, 60);
  DosBeep(3000, 30);
  DosBeep(2000, 30);
  DosSleep(30);
}

}  // namespace

void YmTrapLock() noexcept {
  APIRET rc = DosRequestMutexSem(g_hmtxTrap, 1000);
  for (int i = 0; rc == ERROR_TIMEOUT && i < 30; ++i) {
    PID pid;
    TID tid;
    ULONG ulCount;
    DosQueryMutexSem(g_hmtxTrap, &pid, &tid, &ulCount);
    rc = DosRequestMutexSem(g_hmtxTrap, 1000);
  }
}

void YmTrapUnlock() noexcept { DosReleaseMutexSem(g_hmtxTrap); }

bool YmHasSwitchIn(const char* pszText, const char* pszSwitch) noexcept {
  if (!pszText || !pszSwitch || !*pszSwitch) return false;
  const char* p = pszText;
  while (*p) {
    if (*p != pszSwitch[0]) {
      ++p;
      continue;
    }
    size_t i = 0;
    while (pszSwitch[i] && p[i] == pszSwitch[i] && static_cast<unsigned char>(p[i]) >= '!') ++i;
    if (!pszSwitch[i] && (p[i] == ' ' || p[i] == '\0')) return true;
    p += i ? i : 1;
  }
  return false;
}

bool YmHasSwitch(const char* pszSwitch) noexcept {
  PPIB ppib = nullptr;
  DosGetInfoBlocks(nullptr, &ppib);
  if (!ppib || !ppib->pib_pchcmd) return false;
  const char* pszArgs = ppib->pib_pchcmd;
  while (*pszArgs) ++pszArgs;  // skip the program name
  return YmHasSwitchIn(pszArgs + 1, pszSwitch);
}

ULONG YmTrapReport(PEXCEPTIONREPORTRECORD pReport, CYmGuard* pGuard, PCONTEXTRECORD pContext,
                   PULONG pulNesting) noexcept {
  const bool fDump = YmHasSwitch("/ExcDump");
  PTIB ptib;
  PPIB ppib;
  CurrentBlocks(&ptib, &ppib);
  static BYTE abHeader[kHeaderSize];  // serialized by the trap mutex
  BuildHeader(abHeader, ptib, ppib, pGuard);

  const TID tid = CurrentTid();
  if (tid == g_tidLastReport) {
    // An enclosing guard sees what an inner one reported, or this thread
    // trapped again: end the program.
    YmTrapUnlock();
    DosRunRestoreHooks();
    std::_Exit(3);
  }
  g_tidLastReport = tid;

  DATETIME dt{};
  DosGetDateTime(&dt);
  Copy(abHeader + 4, &dt, 11);

  static char szPath[700];
  HFILE hf = 0;
  if (!OpenReportFile(&hf, szPath, sizeof szPath)) {
    SayWhere(nullptr);
    YmWriteSizesOnFault();
    DosExitMustComplete(pulNesting);
    YmTrapUnlock();
    return XCPT_CONTINUE_SEARCH;
  }

  DosQuerySysInfo(1, 23, abHeader + 15, 92);
  WriteRecord(hf, abHeader, kHeaderSize);
  WriteModule(hf, pContext ? pContext->ctx_RegEip : reinterpret_cast<ULONG_PTR>(pReport->ExceptionAddress));
  WriteCommandLine(hf, ppib);
  WriteReportRecord(hf, pReport);
  WriteRecord(hf, pGuard->Record(), YM_GUARD_REPORTED_SIZE);
  WriteChain(hf, pGuard);
  WriteContext(hf, pContext);

  // The memory searches run at regular priority.
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  static Registers regs;
  regs = Registers();
  ReadRegisters(pContext, &regs);
  RegionFinder finder;
  WriteRegions(hf, &regs, &finder);
  if (fDump) WriteDumps(hf, &regs, ptib, pGuard, &finder);

  DosClose(hf);
  SayWhere(szPath);
  // The recording keeps every frame on disk, whatever ends the program now.
  YmWriteSizesOnFault();
  DosExitMustComplete(pulNesting);
  YmTrapUnlock();
  Beeps();
  return XCPT_CONTINUE_SEARCH;
}
