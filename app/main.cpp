// Program entry: Sonilo plays and records WAV files.
#include "Entry.h"
#include "RunStage.h"
#include "Trap.h"

int main() {
  YM_GUARD("main");
  return ProgramEntry(RunStage);
}
