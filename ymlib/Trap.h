// Function guards: every function opens one under its own name as its first
// action (YM_GUARD("CRecord::Status");). The guards of a thread form a chain,
// innermost first, that the trap handler reports when an exception strikes.
//
// A guard's 72-byte record is laid out as the trap report stores it:
//   0 previous record (low 32 bits)   4 handler (low 32 bits)
//   8 name, at most 30 characters and a NUL (none for a recovery guard)
//  39 reserved word                   43 values 1 to 4 (32-bit each)
//  59 recovery procedure (low 32 bits)
//  63 report mask, 40 bits            68 unregistered flag
// The record is filled in the constructor, without allocation or system call,
// and put on the chain inline (os2chain.h), without a call into the layer.
#pragma once

#include <cstring>

#include "os2chain.h"
#include "os2cp.h"

// Recovery procedure of a recovery guard: (exception report, data, value);
// 0 means "continue execution", non-zero "continue the search".
typedef ULONG (*PFNYMRECOVERY)(PEXCEPTIONREPORTRECORD pReport, ULONG_PTR ulData, ULONG_PTR ulValue);

enum : size_t {
  YM_GUARD_RECORD_SIZE = 72,
  YM_GUARD_REPORTED_SIZE = 68,  // the part that a trap report holds
  YM_GUARD_NAME_OFFSET = 8,
  YM_GUARD_NAME_MAX = 30,
  YM_GUARD_RESERVED_OFFSET = 39,
  YM_GUARD_VALUES_OFFSET = 43,
  YM_GUARD_RECOVERY_OFFSET = 59,
  YM_GUARD_MASK_OFFSET = 63,
  YM_GUARD_MASK_SIZE = 5,
  YM_GUARD_UNREGISTERED_OFFSET = 68,
};

// Default report mask (offset 63): everything but the guard-page and
// stack-growth notices, the termination notices, unwinding, signals and
// thrown program exceptions.
inline constexpr BYTE YM_GUARD_DEFAULT_MASK[YM_GUARD_MASK_SIZE] = {0xFE, 0xFC, 0xFF, 0xF3, 0xAD};

extern "C" ULONG YmTrapHandler(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pReg,
                               PCONTEXTRECORD pContext, PVOID pDispatcher);

class CYmGuard {
 public:
  // Guard with a name. Inline: every function opens one, and with the name a
  // literal its length is known where the guard is built.
  explicit CYmGuard(const char* pszName) noexcept {
    FillNamed(pszName);
    DosSetExceptionHandlerInline(&reg);
  }
  // Guard with a name and four values that help to read a report.
  CYmGuard(const char* pszName, ULONG ulValue1, ULONG ulValue2, ULONG ulValue3,
           ULONG ulValue4) noexcept;
  // Recovery guard: no name; the handler calls pfn(report, data, value).
  CYmGuard(PFNYMRECOVERY pfnRecovery, ULONG_PTR ulData, ULONG_PTR ulValue) noexcept;
  // A named guard that is on no chain: the one the layer hands the faults of
  // threads without guards (Trap.cpp).
  struct Unchained {};
  CYmGuard(const char* pszName, Unchained) noexcept {
    FillNamed(pszName);
    abRecord[YM_GUARD_UNREGISTERED_OFFSET] = 1;
  }
  ~CYmGuard() { Close(); }

  CYmGuard(const CYmGuard&) = delete;
  CYmGuard& operator=(const CYmGuard&) = delete;

  // Takes the guard off the chain (once).
  void Close() noexcept {
    if (!abRecord[YM_GUARD_UNREGISTERED_OFFSET]) {
      DosUnsetExceptionHandlerInline(&reg);
      abRecord[YM_GUARD_UNREGISTERED_OFFSET] = 1;
    }
  }

  // The guard that owns a registration record, or null when the record is
  // not a guard (another handler of the chain).
  static CYmGuard* FromRegistration(PEXCEPTIONREGISTRATIONRECORD p) noexcept;

  const char* Name() const { return reinterpret_cast<const char*>(abRecord + YM_GUARD_NAME_OFFSET); }
  bool HasValues() const { return abRecord[YM_GUARD_MASK_OFFSET] & 1; }
  ULONG Value(int i) const {  // i = 1..4
    ULONG ul;
    std::memcpy(&ul, abRecord + YM_GUARD_VALUES_OFFSET + 4 * (i - 1), 4);
    return ul;
  }
  // Whether the report mask of this guard reports exception number ulXcpt.
  bool Reports(ULONG ulXcpt) const noexcept;
  // Sets or clears the mask bit of ulXcpt.
  void SetReported(ULONG ulXcpt, bool fReport) noexcept;

  // Record as the report holds it (the low 32 bits of the chain pointer are
  // refreshed on each call).
  const BYTE* Record() noexcept;

  EXCEPTIONREGISTRATIONRECORD reg;  // first member: the chain points here
  PFNYMRECOVERY pfnRecovery;
  ULONG_PTR ulRecoveryData;
  ULONG_PTR ulRecoveryValue;
  BYTE abRecord[YM_GUARD_RECORD_SIZE];

 private:
  void Fill(const char* pszName) noexcept;
  // Fill for a named guard: the name, cut to 30 characters, copied in one
  // piece (the rest of the record is zero).
  void FillNamed(const char* pszName) noexcept {
    std::memset(abRecord, 0, sizeof abRecord);
    reg.prev_structure = nullptr;
    reg.ExceptionHandler = YmTrapHandler;
    pfnRecovery = nullptr;
    ulRecoveryData = 0;
    ulRecoveryValue = 0;
    const ULONG ulHandler = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(&YmTrapHandler));
    std::memcpy(abRecord + 4, &ulHandler, 4);
    if (pszName) {
      // A literal's length is a constant here (no scan at run time); other
      // names are scanned for at most 30 characters.
      size_t cch = __builtin_constant_p(std::strlen(pszName)) ? std::strlen(pszName)
                                                               : strnlen(pszName, YM_GUARD_NAME_MAX);
      if (cch > YM_GUARD_NAME_MAX) cch = YM_GUARD_NAME_MAX;
      std::memcpy(abRecord + YM_GUARD_NAME_OFFSET, pszName, cch);
    }
    std::memcpy(abRecord + YM_GUARD_MASK_OFFSET, YM_GUARD_DEFAULT_MASK, YM_GUARD_MASK_SIZE);
  }
};

// The trap handler that every guard registers (declared above).

// Bit position (byte index 0..4 from offset 63, bit 0..7) of an exception
// number in the report mask.
void YmGuardMaskBit(ULONG ulXcpt, int* piByte, int* piBit) noexcept;

#define YM_GUARD_CAT2(a, b) a##b
#define YM_GUARD_CAT(a, b) YM_GUARD_CAT2(a, b)
// Opens the function's guard: YM_GUARD("CWav::Read");
#define YM_GUARD(...) CYmGuard YM_GUARD_CAT(ymGuard_, __LINE__)(__VA_ARGS__)
