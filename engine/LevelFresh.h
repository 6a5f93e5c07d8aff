// Whether a buffer's peaks reached the meter since the clock thread last
// looked: while buffers come, they keep the bars current and the clock
// thread has nothing to let fall or to redraw. Process-wide (there is one
// recorder), like the meter's full-scale run counters.
#pragma once

// Noted by CRecord::MeasureLevel for every buffer whose bars it draws; taken
// by the console's clock thread.
void NoteFreshLevels();
// Whether one was noted since the last call; clears the note.
bool TakeFreshLevels();
