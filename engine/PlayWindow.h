// The playing range of the file object: its window, an unset start
// counting as the data's start and an unset end as the data's end.
#pragma once

#include "Wav.h"

void PlayWindow(const CWav& wav, _qword* pqwStart, _qword* pqwEnd);
