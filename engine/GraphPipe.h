// The graph pipe of "/debug" playback: a reader program that created the
// pipe "\pipe\graph" receives, for every play buffer, one record per sample
// frame: the frame's first-channel sample and the resampler's base sample
// of the first channel at that frame, two signed 16-bit values.
#pragma once

#include "os2def.h"

class CRecord;

// Marks the buffer's start (its first sample becomes 32000, or 0xFD for
// 8-bit data) and sends the records of its first cb bytes. Nothing while
// the pipe is not open.
void SendGraph(CRecord& rec, PBYTE pb, ULONG cb);
