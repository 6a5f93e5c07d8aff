// Playing from a pipe: what needs a seekable file is refused with a notice.
#pragma once

class CRecord;

// Whether the input is a pipe; then the notice goes to the message row, the
// first time only, and the caller leaves the position alone.
bool RefusedOnPipe(CRecord& rec);
// After the start position was set: the notice when the pipe refused it.
void TellPipeRefusal(CRecord& rec);
