// The option loop: applies the parsed options, in command-line order, to the
// run settings and their run options, as the option rows say.
#pragma once

#include "Arg.h"
#include "RunSettings.h"

// Applies every parsed option of arg: its row's implication, then its
// setter. A later option overrides an earlier one that sets the same
// setting; ids without a row (the parser's own switches) are ignored.
// Errors in values ("/cfn:x", a file name that is too long) and the parser's
// time checks are raised as CString. A number of 2^32 or more ends the
// program through the 64-to-32-bit truncation check.
void ApplyOptions(CYmArg& arg, CRunSettings& rs);
