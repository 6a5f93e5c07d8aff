// YmMalloc and YmFree on the language runtime's heap. Every block carries a
// 16-byte header in front of it whose signature is derived from the block's
// own address; that is how a block of ours is told from any other address.
// The header is read through the layer's fault-free copy (LayerReadMem), so
// an address that is not readable memory of the process is simply not ours.
#include "Malloc.h"

#include <cstdlib>

#include "Trap.h"

namespace {

struct BlockHeader {
  ULONG_PTR ulSignature;
  ULONG_PTR cb;
};
static_assert(sizeof(BlockHeader) == 16, "the header keeps blocks 16-byte aligned");

constexpr ULONG_PTR kSignatureKey = static_cast<ULONG_PTR>(0x5969D0C5A11C0DE5ull);
constexpr ULONG_PTR kPageSize = 4096;

ULONG_PTR SignatureOf(const void* pv) { return reinterpret_cast<ULONG_PTR>(pv) ^ kSignatureKey; }

BlockHeader* HeaderOf(PVOID pv) {
  return reinterpret_cast<BlockHeader*>(static_cast<BYTE*>(pv) - sizeof(BlockHeader));
}

// Values 1 to 16 are taken for null.
PVOID Normalize(PVOID pv) { return reinterpret_cast<ULONG_PTR>(pv) <= 16 ? nullptr : pv; }

// Whether pv is a block of ours: its header, copied through the layer's
// fault-free read (which refuses any address that is not readable memory of
// the process, also a header on the page before pv), carries the signature
// derived from pv.
bool IsOurBlock(PVOID pv) {
  const ULONG_PTR ul = reinterpret_cast<ULONG_PTR>(pv);
  if (ul % alignof(BlockHeader) != 0 || ul < kPageSize) return false;
  BlockHeader header;
  if (LayerReadMem(HeaderOf(pv), &header, sizeof header) != NO_ERROR) return false;
  return header.ulSignature == SignatureOf(pv);
}

PVOID Allocate(ULONG cb) {
  void* pBase = std::malloc(sizeof(BlockHeader) + cb);
  if (!pBase) return nullptr;
  BlockHeader* pHeader = static_cast<BlockHeader*>(pBase);
  PVOID pv = pHeader + 1;
  pHeader->ulSignature = SignatureOf(pv);
  pHeader->cb = cb;
  return pv;
}

// Resizes a block of ours; null (and the block unchanged) when the heap
// cannot meet the request.
PVOID Resize(PVOID pv, ULONG cb) {
  BlockHeader* pOld = HeaderOf(pv);
  // A block that realloc moves leaves its old header behind in freed
  // memory, which not every heap overwrites: the old address must not look
  // like a block of ours afterwards (a later release would free it twice).
  pOld->ulSignature = 0;
  void* pBase = std::realloc(pOld, sizeof(BlockHeader) + cb);
  if (!pBase) {
    pOld->ulSignature = SignatureOf(pv);  // unchanged and still ours
    return nullptr;
  }
  BlockHeader* pHeader = static_cast<BlockHeader*>(pBase);
  PVOID pvNew = pHeader + 1;
  pHeader->ulSignature = SignatureOf(pvNew);
  pHeader->cb = cb;
  return pvNew;
}

void Release(PVOID pv) {
  BlockHeader* pHeader = HeaderOf(pv);
  pHeader->ulSignature = 0;  // a second release of the same address is ignored
  std::free(pHeader);
}

void WarningTones() {
  DosBeep(1000, 50);
  DosBeep(1500, 50);
  DosBeep(2000, 50);
  DosBeep(2500, 50);
}

ULONG Low32(const void* pv) { return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(pv)); }

}  // namespace

void YmRaiseFailure(PVOID pBlock, ULONG_PTR cb) {
  YM_GUARD("YmRaiseFailure");
  EXCEPTIONREPORTRECORD report = {};
  report.ExceptionNum = YM_XCPT_FAILURE;
  report.fHandlerFlags = EH_NONCONTINUABLE;
  report.cParameters = 2;
  report.ExceptionInfo[0] = reinterpret_cast<ULONG_PTR>(pBlock);
  report.ExceptionInfo[1] = cb;
  DosRaiseException(&report);
}

bool YmIsHeapBlock(PVOID pv) {
  YM_GUARD("YmIsHeapBlock");
  pv = Normalize(pv);
  if (!pv) return false;
  return IsOurBlock(pv);
}

PVOID YmMalloc(PVOID pBlock, ULONG cb) {
  YM_GUARD("YmMalloc", 0, 0, Low32(pBlock), cb);
  return _YmMalloc(pBlock, cb);
}

PVOID _YmMalloc(PVOID pBlock, ULONG cb) {
  YM_GUARD("_YmMalloc", 0, 0, Low32(pBlock), cb);
  pBlock = Normalize(pBlock);
  PVOID pResult = nullptr;
  if (!pBlock) {
    if (cb) pResult = Allocate(cb);
  } else {
    if (!cb) {
      YmFreeBlock(&pBlock);  // releases it if it is ours
      return nullptr;
    }
    if (IsOurBlock(pBlock)) {
      pResult = Resize(pBlock, cb);
    } else {
      // Not a block of ours: realloc would corrupt the heap. Leave it alone
      // and hand out a fresh block.
      WarningTones();
      pResult = Allocate(cb);
    }
  }
  if (!pResult && cb) YmRaiseFailure(pBlock, cb);
  return pResult;
}

void YmFreeBlock(PVOID* ppv) {
  if (!ppv) return;
  *ppv = Normalize(*ppv);
  PVOID pv = *ppv;
  if (!pv) return;
  if (IsOurBlock(pv)) {
    Release(pv);
    *ppv = nullptr;
  }
}
