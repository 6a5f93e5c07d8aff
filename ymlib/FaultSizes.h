// The size fields of the recording that is being written, brought up to the
// data on disk when the program ends by a fault or a signal: the trap
// report's writer calls YmWriteSizesOnFault, which is async-signal-safe, and
// a restore hook of the layer, as the process ends, first turns the writer's
// handle to the null device (no later write lands behind the sizes) and then
// writes them. One file at a time; the writer of the file keeps the record
// up to date as it opens and closes files.
#pragma once

#include "os2cp.h"

// Where a RIFF file's 32-bit size fields are: the RIFF size at offset 4,
// the data chunk's size field at ullDataSizeField (its data begins at
// ullDataStart and ends the file), a "fact" chunk's frame count at
// ullFactField (0: none). ulFrameBytes is the bytes of one sample frame.
struct YMFAULTSIZES {
  ULONGLONG ullDataStart;
  ULONGLONG ullDataSizeField;
  ULONGLONG ullFactField;
  ULONG ulFrameBytes;
};

// Takes hf's layout as the file to mend (the one before is forgotten).
void YmKeepSizesOnFault(HFILE hf, const YMFAULTSIZES& sizes) noexcept;
// Forgets hf (another file's record stays).
void YmForgetSizesOnFault(HFILE hf) noexcept;
// Rewrites the kept file's size fields for the whole frames on disk with
// positioned writes (the file pointer stays where the writer thread has it).
// True when a file was kept and its fields were written.
bool YmWriteSizesOnFault() noexcept;
