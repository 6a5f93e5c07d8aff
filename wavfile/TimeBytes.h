// Byte counts of times: every count of audio bytes that comes from a time
// (record duration, trailing time, play window, seeks) is whole frames.
#pragma once

#include "_qword.h"

// How a time that falls inside a frame is taken: to the nearest frame
// (halves to the even one), or to the frame it falls in.
enum class FrameRound { Nearest, Down };

// The rate x time in whole frames, times the frame size. dTime counts units
// of 1 / ulUnitsPerSecond seconds (1: seconds, 1000: ms); an integral time
// in ms with FrameRound::Down gives exactly (ms x rate / 1000) frames.
// Times not above 0 give 0; a count that does not fit gives all bits set.
_qword TimeToBytes(double dTime, ULONG ulRate, ULONG ulFrameBytes,
                   FrameRound round = FrameRound::Nearest, ULONG ulUnitsPerSecond = 1);
