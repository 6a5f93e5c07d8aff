// Byte counts of times: every count of audio bytes that comes from a time
// (record duration, trailing time, play window, seeks) is whole frames.
#pragma once

#include "_qword.h"

// The rate x seconds rounded to the nearest frame (halves to even), times the
// frame size. Times not above 0 give 0; a count that does not fit gives all
// bits set.
_qword TimeToBytes(double dSeconds, ULONG ulRate, ULONG ulFrameBytes);
