// The exit list and the restore hooks on the layer's ways out of the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "os2cp.h"

namespace {

void Say(const char* psz) {
  const ssize_t n = write(2, psz, std::strlen(psz));
  (void)n;
}

void RoutineA(ULONG ul) {
  Say(ul == TC_EXIT ? "[A:exit]" : ul == TC_TRAP ? "[A:trap]" : ul == TC_KILLPROCESS ? "[A:kill]" : "[A:?]");
  // Hands control on to the next routine in the list. RoutineC simply returns instead, and the
  // hook that follows it shows that this moves on as well.
  DosExitList(EXLST_EXIT, nullptr);
}
void RoutineB(ULONG) {
  Say("[B]");
  DosExitList(EXLST_EXIT, nullptr);
}
void RoutineC(ULONG) { Say("[C]"); }
void RoutineGone(ULONG) { Say("[gone]"); }
void Hook() { Say("[hook]"); }

// Order codes: C at order 0x30, A at 0x10, B at 0x10 after A, one removed.
void RegisterAll() {
  DosExitList(EXLST_ADD | 0x3000, RoutineC);
  DosExitList(EXLST_ADD | 0x1000, RoutineA);
  // Has the lowest order, so if its removal failed, "[gone]" would come first in the output.
  DosExitList(EXLST_ADD | 0x0500, RoutineGone);
  DosExitList(EXLST_ADD | 0x1000, RoutineB);
  DosExitList(EXLST_REMOVE, RoutineGone);
  DosAddRestoreHook(Hook);
}

// Registered as C, A, gone, B, the routines run as A and B (both 0x10, in order of registration),
// then C (0x30), then the hook.
TEST(ExitListDeath, RunsInOrderThenHooksOnExitProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RegisterAll();
        DosExit(EXIT_PROCESS, 7);
      },
      testing::ExitedWithCode(7), "^\\[A:exit\\]\\[B\\]\\[C\\]\\[hook\\]$");
}

// std::exit does not go through DosExit: the exit list is left out, while the restore hook still
// runs.
TEST(ExitListDeath, NotRunByNormalExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RegisterAll();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^\\[hook\\]$");
}

TEST(ExitList, ErrorCodes) {
  EXPECT_EQ(DosExitList(EXLST_ADD, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosExitList(EXLST_REMOVE, RoutineGone), ERROR_INVALID_EXIT_ROUTINE);
  EXPECT_EQ(DosExitList(EXLST_EXIT, nullptr), ERROR_INVALID_FUNCTION);  // not running
  EXPECT_EQ(DosExitList(9, RoutineGone), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosExitList(EXLST_ADD | 0x2000, RoutineGone), NO_ERROR);
  EXPECT_EQ(DosExitList(EXLST_ADD | 0x4000, RoutineGone), NO_ERROR);  // moved, not doubled
  // One removal is enough after two adds, and the next one finds nothing, so the second add left a
  // single entry.
  EXPECT_EQ(DosExitList(EXLST_REMOVE, RoutineGone), NO_ERROR);
  EXPECT_EQ(DosExitList(EXLST_REMOVE, RoutineGone), ERROR_INVALID_EXIT_ROUTINE);
  EXPECT_EQ(DosAddRestoreHook(nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
