// CMem: growth steps, registration with the thread's cleanups, and the
// must-complete sections around every change of the block and its fields.
#include "Mem.h"

#include <cstring>

#include "Malloc.h"
#include "MustComplete.h"
#include "ThreadCleanup.h"
#include "Trap.h"

namespace {

constexpr ULONG_PTR kStep = 4096;
constexpr ULONG_PTR kLargeStep = 409600;
constexpr ULONG_PTR kLargeFrom = 1000000;  // beyond this rounded length the large step applies
constexpr ULONG_PTR kMaxSize = 0xFFFFFFFFu;

// Clearing the low bits works because kStep is a power of two: 5000 becomes 4096, and 4096 stays
// as it is.
ULONG_PTR RoundDown(ULONG_PTR cb) { return cb & ~(kStep - 1); }

ULONG_PTR Limit(ULONG_PTR cb) { return cb > kMaxSize ? kMaxSize : cb; }

// Whether the bytes at pv lie inside the block of pMem.
bool IsInside(const CMem* pMem, const void* pv) {
  const BYTE* pb = static_cast<const BYTE*>(pv);
  // The capacity is the bound, not the length: reserved bytes not yet in use move with the block
  // too.
  return pMem->pbData && pb >= pMem->pbData && pb < pMem->pbData + pMem->ulCapacity;
}

}  // namespace

CMem::CMem() {
  YM_GUARD("CMem::CMem");
  CYmMustComplete mustComplete;
  // The cleanup is registered before the fields are set; the section keeps a kill from running
  // Release on unset fields.
  YmAddThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
  pbData = nullptr;
  ulLength = 0;
  ulCapacity = 0;
  pSelf = this;
  fRegistered = 1;
}

// Delegating first gives the copy its own registration and null fields, which the Clear inside the
// assignment relies on.
CMem::CMem(const CMem& other) : CMem() {
  YM_GUARD("CMem::CMem( CMem& )");
  *this = other;
}

CMem::~CMem() noexcept(false) {
  YM_GUARD("CMem::~CMem");
  CYmMustComplete mustComplete;
  if (fRegistered) {
    YmRemoveThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
    fRegistered = 0;
  }
  // In a byte copy pSelf still names the original, so the block is left to that object.
  if (IsValid()) FreeBlock();
  pSelf = nullptr;
}

CMem& CMem::operator=(const CMem& other) {
  YM_GUARD("CMem::operator=");
  // Without this test Clear would free the very bytes that are to be copied.
  if (&other == this) return *this;
  CYmMustComplete mustComplete;
  Clear();
  if (other.ulCapacity) {
    pbData = static_cast<PBYTE>(YmMalloc(nullptr, other.ulCapacity));
    ulCapacity = other.ulCapacity;
    if (other.ulLength) std::memcpy(pbData, other.pbData, other.ulLength);
    ulLength = other.ulLength;
  }
  return *this;
}

// Does not check ownership itself; both callers test IsValid first.
void CMem::FreeBlock() {
  YmFree(&pbData);
  pbData = nullptr;
  ulLength = 0;
  ulCapacity = 0;
}

void CMem::Reserve(ULONG_PTR cb) {
  YM_GUARD("CMem::Reserve");
  if (ulCapacity >= cb) return;
  // A kill between the two assignments would let Release see a block pointer that is out of date.
  CYmMustComplete mustComplete;
  pbData = static_cast<PBYTE>(YmMalloc(pbData, static_cast<ULONG>(cb)));
  ulCapacity = static_cast<ULONG>(cb);
}

PVOID CMem::AddSize(ULONG cb) {
  YM_GUARD("CMem::AddSize");
  const ULONG ulOld = ulLength;
  const ULONG_PTR cbNew = static_cast<ULONG_PTR>(ulOld) + cb;
  if (cbNew > kMaxSize) {  // a length that 32 bits cannot hold
    YmRaiseFailure(pbData, cbNew);
    return nullptr;
  }
  if (ulCapacity < cbNew) {
    const ULONG_PTR cbRounded = RoundDown(cbNew);
    // A full step is added after rounding down, so the capacity ends above the need: 5000 gives
    // 4096 + 4096 = 8192, and 1003521 gives 1003520 + 409600 = 1413120. Limit keeps the sum from
    // wrapping in Reserve's cast to ULONG.
    Reserve(Limit(cbRounded + (cbRounded <= kLargeFrom ? kStep : kLargeStep)));
  }
  ulLength = static_cast<ULONG>(cbNew);
  return pbData + ulOld;
}

ULONG CMem::Add(const void* pvSource, ULONG cb) {
  YM_GUARD("CMem::Add");
  const ULONG ulOffset = ulLength;
  // A source inside the block itself would move with it.
  const bool fOwnBytes = IsInside(this, pvSource);
  // Kept as an offset because AddSize may replace pbData; the source address is rebuilt from the
  // new block.
  const ULONG_PTR ibSource = fOwnBytes ? static_cast<const BYTE*>(pvSource) - pbData : 0;
  PBYTE pbTarget = static_cast<PBYTE>(AddSize(cb));
  if (cb && pbTarget && pvSource)
    std::memmove(pbTarget, fOwnBytes ? pbData + ibSource : pvSource, cb);
  return ulOffset;
}

ULONG CMem::Insert(ULONG ulOffset, const void* pvSource, ULONG cb) {
  YM_GUARD("CMem::Insert");
  if (ulOffset > ulLength) return Add(pvSource, cb);
  PVOID pvCopy = nullptr;
  if (cb && IsInside(this, pvSource)) {  // the bytes move during the insertion
    pvCopy = YmMalloc(nullptr, cb);
    std::memcpy(pvCopy, pvSource, cb);
    pvSource = pvCopy;
  }
  const ULONG ulOldLength = ulLength;
  if (AddSize(cb) && cb) {
    // With length 10, offset 4 and cb 3, the 6 bytes at 4 move to 7; a null source leaves the gap
    // unfilled.
    std::memmove(pbData + ulOffset + cb, pbData + ulOffset, ulOldLength - ulOffset);
    if (pvSource) std::memcpy(pbData + ulOffset, pvSource, cb);
  }
  YmFree(&pvCopy);
  return ulOffset + cb;
}

ULONG CMem::Delete(ULONG ulOffset, ULONG cb) {
  YM_GUARD("CMem::Delete");
  if (ulOffset > ulLength) return 0;
  // Subtracting avoids the overflow that ulOffset + cb could have: length 10, offset 8, cb 5
  // leaves cb 2.
  if (cb > ulLength - ulOffset) cb = ulLength - ulOffset;  // never past the end
  if (cb) std::memmove(pbData + ulOffset, pbData + ulOffset + cb, ulLength - ulOffset - cb);
  ulLength -= cb;
  return ulLength;
}

PVOID CMem::SetLength(ULONG cb) {
  YM_GUARD("CMem::SetLength");
  // Unlike AddSize, this takes the small step at every size; a shorter length keeps the capacity.
  if (ulCapacity < cb) Reserve(Limit(RoundDown(cb) + kStep));
  ulLength = cb;
  return pbData;
}

void CMem::Clear() {
  YM_GUARD("CMem::Clear");
  CYmMustComplete mustComplete;
  if (IsValid()) {
    FreeBlock();
  } else {
    // Not ours to free (a byte copy of another object): forget it.
    pbData = nullptr;
    ulLength = 0;
    ulCapacity = 0;
  }
}

void CMem::Detach() {
  YM_GUARD("CMem::Detach");
  CYmMustComplete mustComplete;
  if (fRegistered) YmRemoveThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
  // Tells the destructor that there is no cleanup left to withdraw.
  fRegistered = 0;
}

// The thread cleanup, whatever its flag: what Clear does.
void CMem::Release(ULONG, ULONG_PTR ulData, ULONG_PTR) {
  YM_GUARD("CMem::Release");
  CMem* pMem = reinterpret_cast<CMem*>(ulData);
  // Clear leaves a null block, so a destructor that runs later does not free it twice.
  if (pMem) pMem->Clear();
}
