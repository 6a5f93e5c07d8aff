// Playing from a pipe: what needs a seekable file is refused with a notice.
#pragma once

class CRecord;

// The notice on the message row, the first time only (a seek or a turn that
// the run refused for its pipe).
void ShowPipeNotice(CRecord& rec);
// After the start position was set: the notice when the pipe refused it.
void TellPipeRefusal(CRecord& rec);
