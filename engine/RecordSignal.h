// Which recorder/player the interrupt routine (SIGINT, SIGTERM, SIGHUP)
// ends. The routine runs on a thread of the layer; setting and clearing the
// target waits for a routine that is running.
#pragma once

class CRecord;

// Makes pRecord the target and sets the interrupt routine.
void SetInterruptTarget(CRecord* pRecord);
// Clears the target if it is pRecord; a signal then ends nothing.
void ClearInterruptTarget(CRecord* pRecord);
