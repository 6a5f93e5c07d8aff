// The last stage of the record path: a recorded buffer into the ring that
// the writer thread drains, counted in the bytes stored.
#pragma once

#include "Buffer.h"
#include "_qword.h"
#include "os2cp.h"

// Stores cb bytes from pData into ring, waiting for room as long as it
// takes, and adds them to *pqwStored under hmtxPos: only the mixer's thread
// writes the count, other threads (the status drawn at a pause, the keys)
// read it under that mutex.
void StoreInRing(CBuffer& ring, const void* pData, ULONG cb, HMTX hmtxPos, _qword* pqwStored);
