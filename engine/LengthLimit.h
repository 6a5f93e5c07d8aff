// The length limit of a recording ("/t", a stop time): the record path
// stores no byte beyond qwEnd bytes (qwAllOnes: no limit).
#pragma once

#include "_qword.h"
#include "os2def.h"

// The bytes of a buffer of cb that fit when qwStored are stored already.
ULONG FitToLength(_qword qwStored, _qword qwEnd, ULONG cb);
// Whether the limit is reached: the run ends.
bool LengthReached(_qword qwStored, _qword qwEnd);
