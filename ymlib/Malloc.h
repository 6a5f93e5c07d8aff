// Memory allocation: all dynamic memory of the library's classes is taken and
// given back here. Pointer values from 1 to 16 count as null, an address that
// is not a block of this allocator is never handed to the heap, and a request
// that cannot be met raises the library failure exception YM_XCPT_FAILURE.
#pragma once

#include "os2cp.h"

// The library's own fatal failure: memory that cannot be obtained, a value
// that does not fit. Raised non-continuable.
#define YM_XCPT_FAILURE 0xC004FFFFu

// Allocates (block null), resizes (block and size) or releases (size 0) a
// block in one call; returns the address to use from now on, or null after a
// release. Contents survive a resize up to the smaller size; the block may
// move. A block that is not one of ours is left alone: resizing it sounds
// four warning tones and returns a fresh block.
PVOID YmMalloc(PVOID pBlock, ULONG cb);
// The worker behind YmMalloc, with its own guard.
PVOID _YmMalloc(PVOID pBlock, ULONG cb);

// Releases the block that *ppv points to and sets *ppv to null. Values 1 to
// 16 become null; an address that is not a block of ours is ignored.
void YmFreeBlock(PVOID* ppv);
template <typename T>
inline void YmFree(T** ppv) {
  PVOID pv = const_cast<PVOID>(static_cast<const volatile void*>(*ppv));
  YmFreeBlock(&pv);
  if (!pv) *ppv = nullptr;
}

// Raises the failure exception with the block address and the size that
// could not be had. Returns only if a handler continued it.
void YmRaiseFailure(PVOID pBlock, ULONG_PTR cb);

// Whether pv is a live block handed out by YmMalloc.
bool YmIsHeapBlock(PVOID pv);
