// SwapSampleBytes: 16-bit samples into the other byte order.
#include "ByteSwap.h"

#include "Trap.h"

void SwapSampleBytes(PBYTE pb, ULONG cb) {
  YM_GUARD("SwapSampleBytes");
  for (ULONG i = 0; i + 1 < cb; i += 2) {
    BYTE b = pb[i];
    pb[i] = pb[i + 1];
    pb[i + 1] = b;
  }
}
