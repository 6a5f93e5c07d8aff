// A seek that is heard at once: before the playing position moves, what the
// mixer and the device still hold is dropped; after it, the buffers are
// filled from the new position (paused playback stays paused).
#pragma once

class CRecord;

void DropBeforeSeek(CRecord& rec);
// Errors of the refill go to the panel's message row.
void RefillAfterSeek(CRecord& rec);
