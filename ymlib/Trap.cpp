// Function guards and the trap handler's decision steps: which exceptions a
// guard reports, recovery guards, the trap mutex.
#include "Trap.h"

#include "TrapReport.h"

namespace {

// Exception numbers of the report mask, by byte (offset 63 + byte) and bit.
// Bit 0 of byte 0 is not an exception: it marks a guard with values. Byte 4
// bit 5 stands for every number not named here.
constexpr ULONG kNoXcpt = 0xFFFFFFFEu;
// Only fills a place in the table. Numbers missing from the table reach the same bit through the
// fallback at the end of YmGuardMaskBit.
constexpr ULONG kOtherXcpt = 0xFFFFFFFDu;
// An entry's position is its address in the mask, so moving one changes which bit the default mask
// and SetReported apply to it. XCPT_ACCESS_VIOLATION in row 1, column 5 is bit 5 (0x20) of the
// second mask byte.
constexpr ULONG kMaskTable[5][8] = {
    {kNoXcpt, 0xC0000000u, 0x20000000u, 0x1FFF0000u, 0xFFFFu, 1u, 3u, 4u},
    {XCPT_GUARD_PAGE_VIOLATION, XCPT_UNABLE_TO_GROW_STACK, XCPT_DATATYPE_MISALIGNMENT,
     XCPT_BREAKPOINT, XCPT_SINGLE_STEP, XCPT_ACCESS_VIOLATION, XCPT_ILLEGAL_INSTRUCTION,
     XCPT_FLOAT_DENORMAL_OPERAND},
    {XCPT_FLOAT_DIVIDE_BY_ZERO, XCPT_FLOAT_INEXACT_RESULT, XCPT_FLOAT_INVALID_OPERATION,
     XCPT_FLOAT_OVERFLOW, XCPT_FLOAT_STACK_CHECK, XCPT_FLOAT_UNDERFLOW,
     XCPT_INTEGER_DIVIDE_BY_ZERO, XCPT_INTEGER_OVERFLOW},
    {XCPT_PRIVILEGED_INSTRUCTION, XCPT_IN_PAGE_ERROR, XCPT_PROCESS_TERMINATE,
     XCPT_ASYNC_PROCESS_TERMINATE, XCPT_NONCONTINUABLE_EXCEPTION, XCPT_INVALID_DISPOSITION,
     XCPT_INVALID_LOCK_SEQUENCE, XCPT_ARRAY_BOUNDS_EXCEEDED},
    {XCPT_B1NPX_ERRATA_02, XCPT_UNWIND, XCPT_BAD_STACK, XCPT_INVALID_UNWIND_TARGET, XCPT_SIGNAL,
     kOtherXcpt, 0x20000u, 0xC004FFFFu},
};

// Copying bytewise lets a field sit at any offset of the byte array, whatever its alignment.
void Store32(BYTE* p, ULONG ul) { std::memcpy(p, &ul, 4); }

// Threads that run no guarded code (the layer's own, the mixer's outside
// its event routine) report their faults through this guard.
CYmGuard g_guardUnguarded("thread without guards", CYmGuard::Unchained{});
// Defined after g_guardUnguarded because objects of one file are constructed in order of
// definition: the guard is complete before its address is handed over.
struct UnguardedRegistration {
  UnguardedRegistration() { DosSetUnguardedHandler(&g_guardUnguarded.reg); }
} g_unguardedRegistration;

}  // namespace

void YmGuardMaskBit(ULONG ulXcpt, int* piByte, int* piBit) noexcept {
  for (int iByte = 0; iByte < 5; ++iByte)
    for (int iBit = 0; iBit < 8; ++iBit)
      if (kMaskTable[iByte][iBit] == ulXcpt) {
        *piByte = iByte;
        *piBit = iBit;
        // Leaves both loops at once; otherwise the fallback below would overwrite the position
        // found.
        return;
      }
  *piByte = 4;
  *piBit = 5;
}

// Sets the state both chaining constructors start from, but does not chain the record; they do
// that themselves afterwards.
void CYmGuard::Fill(const char* pszName) noexcept {
  std::memset(abRecord, 0, sizeof abRecord);
  reg.prev_structure = nullptr;
  reg.ExceptionHandler = YmTrapHandler;
  pfnRecovery = nullptr;
  ulRecoveryData = 0;
  ulRecoveryValue = 0;
  Store32(abRecord + 4, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(&YmTrapHandler)));
  // A longer name is cut at YM_GUARD_NAME_MAX bytes; after a shorter or null one the field keeps
  // the zeros from the memset.
  if (pszName) std::memcpy(abRecord + YM_GUARD_NAME_OFFSET, pszName, strnlen(pszName, YM_GUARD_NAME_MAX));
  std::memcpy(abRecord + YM_GUARD_MASK_OFFSET, YM_GUARD_DEFAULT_MASK, sizeof YM_GUARD_DEFAULT_MASK);
}

CYmGuard::CYmGuard(const char* pszName, ULONG ulValue1, ULONG ulValue2, ULONG ulValue3,
                   ULONG ulValue4) noexcept {
  ULONG ulNesting;
  DosEnterMustComplete(&ulNesting);
  Fill(pszName);
  DosSetExceptionHandlerInline(&reg);
  Store32(abRecord + YM_GUARD_VALUES_OFFSET, ulValue1);
  Store32(abRecord + YM_GUARD_VALUES_OFFSET + 4, ulValue2);
  Store32(abRecord + YM_GUARD_VALUES_OFFSET + 8, ulValue3);
  Store32(abRecord + YM_GUARD_VALUES_OFFSET + 12, ulValue4);
  // Has to follow Fill, which copies the default mask over this byte.
  abRecord[YM_GUARD_MASK_OFFSET] |= 1;
  DosExitMustComplete(&ulNesting);
}

CYmGuard::CYmGuard(PFNYMRECOVERY pfn, ULONG_PTR ulData, ULONG_PTR ulValue) noexcept {
  ULONG ulNesting;
  DosEnterMustComplete(&ulNesting);
  Fill(nullptr);
  // The recovery fields are set before the record is chained, so the handler never meets this
  // guard without its procedure.
  pfnRecovery = pfn;
  ulRecoveryData = ulData;
  ulRecoveryValue = ulValue;
  // The record takes only the low 32 bits; the handler passes the full words from the members.
  Store32(abRecord + YM_GUARD_VALUES_OFFSET + 8, static_cast<ULONG>(ulData));
  Store32(abRecord + YM_GUARD_VALUES_OFFSET + 12, static_cast<ULONG>(ulValue));
  Store32(abRecord + YM_GUARD_RECOVERY_OFFSET,
          static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(pfn)));
  DosSetExceptionHandlerInline(&reg);
  DosExitMustComplete(&ulNesting);
}

// A guard is recognised by its handler address alone, so foreign records on the chain give null.
// Null and the end marker are ruled out before the pointer is read.
CYmGuard* CYmGuard::FromRegistration(PEXCEPTIONREGISTRATIONRECORD p) noexcept {
  if (!p || p == END_OF_CHAIN || p->ExceptionHandler != YmTrapHandler) return nullptr;
  return reinterpret_cast<CYmGuard*>(p);  // reg is the first member
}

bool CYmGuard::Reports(ULONG ulXcpt) const noexcept {
  int iByte, iBit;
  YmGuardMaskBit(ulXcpt, &iByte, &iBit);
  return (abRecord[YM_GUARD_MASK_OFFSET + iByte] >> iBit) & 1;
}

// For a number not in the table this switches the shared bit, and with it the reporting of all
// other unnamed numbers.
void CYmGuard::SetReported(ULONG ulXcpt, bool fReport) noexcept {
  int iByte, iBit;
  YmGuardMaskBit(ulXcpt, &iByte, &iBit);
  BYTE& b = abRecord[YM_GUARD_MASK_OFFSET + iByte];
  b = fReport ? static_cast<BYTE>(b | (1u << iBit)) : static_cast<BYTE>(b & ~(1u << iBit));
}

const BYTE* CYmGuard::Record() noexcept {
  // The link is refreshed on each call, since Fill leaves these bytes zero and chaining changes
  // only reg.
  Store32(abRecord, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(reg.prev_structure)));
  return abRecord;
}

extern "C" ULONG YmTrapHandler(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pReg,
                               PCONTEXTRECORD pContext, PVOID) {
  CYmGuard* pGuard = CYmGuard::FromRegistration(pReg);
  if (!pGuard || !pReport) return XCPT_CONTINUE_SEARCH;
  const ULONG ulXcpt = pReport->ExceptionNum;

  // Every path below has to undo both the trap mutex and the must-complete section.
  YmTrapLock();
  ULONG ulNesting;
  DosEnterMustComplete(&ulNesting);

  bool fReported = pGuard->Reports(ulXcpt);
  if (ulXcpt == XCPT_SIGNAL && YmHasSwitch("/ExcSignal")) fReported = true;
  if (!fReported) {
    DosExitMustComplete(&ulNesting);
    YmTrapUnlock();
    // Reached after the mutex is released, so the one-second pause does not hold up traps of other
    // threads.
    if (ulXcpt == XCPT_BREAKPOINT) {
      DosSleep(1000);
      return XCPT_CONTINUE_EXECUTION;
    }
    return XCPT_CONTINUE_SEARCH;
  }

  if (pGuard->pfnRecovery) {
    // The section ends before the call because a recovery procedure may jump away and not return,
    // as RecoverThreadEnd does; it then has only the trap mutex to release.
    DosExitMustComplete(&ulNesting);
    ULONG ulResult = pGuard->pfnRecovery(pReport, pGuard->ulRecoveryData, pGuard->ulRecoveryValue);
    YmTrapUnlock();
    return ulResult ? XCPT_CONTINUE_SEARCH : XCPT_CONTINUE_EXECUTION;
  }

  // Writes the report (or ends the program when this thread reported
  // already); leaves the must-complete section and the trap mutex.
  return YmTrapReport(pReport, pGuard, pContext, &ulNesting);
}
