// Test build of the program entry: the run stage prints the final settings
// on standard output (one "name=value" line each) and ends with exit code 5,
// so that whole-program tests can see settings that leave no other trace.
#include <cstdio>

#include "Entry.h"
#include "SettingsDump.h"
#include "Trap.h"

namespace {

LONG DumpRunStage(const CRunSettings& rs) {
  YM_GUARD("DumpRunStage");
  std::fputs(DumpSettings(rs).c_str(), stdout);
  return 5;
}

}  // namespace

int main() {
  YM_GUARD("main");
  return ProgramEntry(DumpRunStage);
}
