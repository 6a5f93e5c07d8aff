// CopyToRing: how a recorded buffer is stored into the ring's block.
#pragma once

#include "os2def.h"

// Copies cb bytes from pbSource to pbTarget (the ranges do not overlap).
// The ring's bytes are read by the writer on another processor, and in a
// recording faster than the disk only long after they were stored, so the
// lines they go to are not in this processor's cache: ordinary stores would
// first fetch every line, from memory or from the writer's cache, only to
// overwrite it whole. Streaming stores write the lines without fetching
// them; they are made visible to other processors before the call returns.
// Short pieces, and processors without such stores, take memcpy.
void CopyToRing(PBYTE pbTarget, const BYTE* pbSource, ULONG cb);
