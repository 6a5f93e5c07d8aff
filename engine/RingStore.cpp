// StoreInRing: a recorded buffer into the ring.
#include "RingStore.h"

#include "PosLock.h"
#include "Trap.h"

void StoreInRing(CBuffer& ring, const void* pData, ULONG cb, HMTX hmtxPos, _qword* pqwStored) {
  YM_GUARD("StoreInRing");
  ring.Write(pData, cb, SEM_INDEFINITE_WAIT);
  CPosLock lock(hmtxPos);
  *pqwStored += cb;
}
