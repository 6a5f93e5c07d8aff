// The recording's size fields on a fault: a record of atomics that the
// writer thread fills and a signal handler reads, never locked.
#include "FaultSizes.h"

#include <atomic>

namespace {

constexpr HFILE kNoFile = 0xFFFFFFFFu;
constexpr ULONGLONG kFieldMax = 0xFFFFFFFFu;
// Rounds of measuring and writing: data that the writer thread appends in
// between is taken into the next round.
constexpr int kRounds = 3;

std::atomic<HFILE> g_hf{kNoFile};
std::atomic<ULONGLONG> g_ullDataStart{0};
std::atomic<ULONGLONG> g_ullDataSizeField{0};
std::atomic<ULONGLONG> g_ullFactField{0};
std::atomic<ULONG> g_ulFrameBytes{0};
std::atomic<bool> g_fHooked{false};
// Opened once before any fault: where the writer's last writes go once the
// process ends, so that none lands behind the mended sizes.
std::atomic<HFILE> g_hfNull{kNoFile};

HFILE OpenNull() {
  HFILE hf = 0;
  ULONG ulAction = 0;
  if (DosOpen("/dev/null", &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY,
              nullptr) != NO_ERROR)
    return kNoFile;
  return hf;
}

// The process ends: the writer thread may still be appending. Its handle is
// pointed at the null device first, then the file is measured through a
// handle of its own.
void RestoreHook() {
  const HFILE hf = g_hf.load();
  const HFILE hfNull = g_hfNull.load();
  if (hf == kNoFile || hfNull == kNoFile) {
    YmWriteSizesOnFault();
    return;
  }
  HFILE hfFile = 0xFFFFFFFFu;
  if (DosDupHandle(hf, &hfFile) != NO_ERROR) {
    YmWriteSizesOnFault();
    return;
  }
  HFILE hfWriter = hf;
  if (DosDupHandle(hfNull, &hfWriter) == NO_ERROR) g_hf.store(hfFile);
  YmWriteSizesOnFault();
}

ULONG Field(ULONGLONG ull) { return static_cast<ULONG>(ull > kFieldMax ? kFieldMax : ull); }

bool WriteField(HFILE hf, ULONGLONG ullAt, ULONG ulValue) {
  BYTE ab[4] = {static_cast<BYTE>(ulValue), static_cast<BYTE>(ulValue >> 8),
                static_cast<BYTE>(ulValue >> 16), static_cast<BYTE>(ulValue >> 24)};
  ULONG cb = 0;
  return DosWriteAtL(hf, static_cast<LONGLONG>(ullAt), ab, 4, &cb) == NO_ERROR && cb == 4;
}

}  // namespace

void YmKeepSizesOnFault(HFILE hf, const YMFAULTSIZES& sizes) noexcept {
  // The handle goes last, so that a handler that sees it sees its layout.
  g_hf.store(kNoFile);
  g_ullDataStart.store(sizes.ullDataStart);
  g_ullDataSizeField.store(sizes.ullDataSizeField);
  g_ullFactField.store(sizes.ullFactField);
  g_ulFrameBytes.store(sizes.ulFrameBytes);
  g_hf.store(hf);
  if (!g_fHooked.exchange(true)) {
    g_hfNull.store(OpenNull());
    DosAddRestoreHook(RestoreHook);
  }
}

void YmForgetSizesOnFault(HFILE hf) noexcept {
  HFILE hfExpected = hf;
  g_hf.compare_exchange_strong(hfExpected, kNoFile);
}

bool YmWriteSizesOnFault() noexcept {
  const HFILE hf = g_hf.load();
  if (hf == kNoFile) return false;
  const ULONGLONG ullDataStart = g_ullDataStart.load();
  const ULONGLONG ullDataSizeField = g_ullDataSizeField.load();
  const ULONGLONG ullFactField = g_ullFactField.load();
  const ULONG ulFrame = g_ulFrameBytes.load() ? g_ulFrameBytes.load() : 1;
  LONGLONG llWritten = -1;
  for (int i = 0; i < kRounds; ++i) {
    LONGLONG llSize = 0;
    if (DosQueryFileSizeL(hf, &llSize) != NO_ERROR) return false;
    if (llSize == llWritten) return true;  // nothing came in since
    const ULONGLONG ullFile = static_cast<ULONGLONG>(llSize);
    ULONGLONG ullData = ullFile > ullDataStart ? ullFile - ullDataStart : 0;
    ullData -= ullData % ulFrame;
    if (!WriteField(hf, 4, Field(ullDataStart + ullData - 8)) ||
        !WriteField(hf, ullDataSizeField, Field(ullData)))
      return false;
    if (ullFactField && !WriteField(hf, ullFactField, Field(ullData / ulFrame))) return false;
    llWritten = llSize;
  }
  return true;
}
