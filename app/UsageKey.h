// The answer to the usage screen's "more options? (y/n)".
#pragma once

// Reads single keys without echo until one of J, j, Y, y (result true) or
// N, n (result false) arrives; other keys are ignored. When standard input
// is a terminal the keys come from the keyboard; otherwise (a file, a pipe,
// /dev/null) they are the bytes of standard input. The end of the input or a
// failed read counts as "n", so the loop never waits for input that cannot
// come.
bool ReadUsageAnswer();
