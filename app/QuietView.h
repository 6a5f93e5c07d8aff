// "--quiet": the run's view without a panel. Nothing is drawn; the keyboard
// thread still runs, so that Esc and the other keys work.
#pragma once

#include "RecordView.h"

CRecordView& QuietView();
