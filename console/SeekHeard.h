// A seek that is heard at once: before the playing position moves, what the
// mixer and the device still hold is dropped; after it, the buffers are
// filled from the new position (paused playback stays paused).
#pragma once

#include "_qword.h"

class CRecord;

void DropBeforeSeek(CRecord& rec);
// Errors of the refill go to the panel's message row. Paused, the position
// fields show the seek's target, not where the refill left the file.
void RefillAfterSeek(CRecord& rec);
// Under hmtxPos, before a relative seek: paused after a seek, the file goes
// back to the position that will be heard, so that seeks add up from there.
void SeekFromHeard(CRecord& rec);
// Under hmtxPos: the position to show after a key (the heard one while
// paused after a seek, else the file's).
_qword HeardPosition(CRecord& rec);
