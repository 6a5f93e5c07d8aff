// Blocks of a CSort: reservations in 4096-byte steps.
#include <cstring>

#include "Sort.h"
#include "Trap.h"

namespace {

const ULONG kStep = 4096;
const ULONG kOverhead = 16;

}  // namespace

ULONG CSortBlock::Reservation(ULONG cb) {
  YM_GUARD("CSortBlock::Reservation");
  if (cb > 0xFFFFFFFFu - kOverhead - kStep) throw static_cast<unsigned long>(0);
  return (cb + kOverhead + kStep - 1) / kStep * kStep;
}

void CSortBlock::SetSize(ULONG cb) {
  YM_GUARD("CSortBlock::SetSize");
  ULONG cbNeeded = Reservation(cb);
  if (!pData || cbReserved < cbNeeded || cbReserved - cbNeeded > kStep) {
    PBYTE pNew = static_cast<PBYTE>(pOwner->Alloc(cbNeeded));
    if (!pNew) {
      // A block that is to shrink keeps its larger allocation; only growth
      // can fail.
      if (pData && cbReserved >= cbNeeded) {
        cbUsed = cb;
        return;
      }
      throw static_cast<unsigned long>(0);
    }
    if (pData) {
      ULONG cbKeep = cbUsed < cbNeeded ? cbUsed : cbNeeded;
      std::memcpy(pNew, pData, cbKeep);
      pOwner->Free(pData);
    }
    pData = pNew;
    cbReserved = cbNeeded;
  }
  cbUsed = cb;
}

void CSortBlock::Release() {
  YM_GUARD("CSortBlock::Release");
  if (pData) pOwner->Free(pData);
  pData = nullptr;
  cbUsed = 0;
  cbReserved = 0;
}
