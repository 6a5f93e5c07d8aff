// A program for the tests whose thread 1 ends with DosExit(EXIT_THREAD): the
// test framework cannot host that (it catches the unwinding of its thread).
// Usage: cp_threads_child SCENARIO; the tests check its exit code and the
// marks it writes to standard error.
#include <unistd.h>

#include <cstring>

#include "os2cp.h"

namespace {

void Say(const char* psz) {
  const ssize_t n = write(2, psz, std::strlen(psz));
  (void)n;
}

struct Mark {
  const char* psz;
  ~Mark() { Say(psz); }
};

void ExitRoutine(ULONG ul) {
  Say(ul == TC_EXIT ? "[exitlist:exit]" : "[exitlist:?]");
  DosExitList(EXLST_EXIT, nullptr);
}

void LastThread(ULONG_PTR) {
  Mark m{"[worker-unwound]"};
  DosSleep(100);
  DosExit(EXIT_THREAD, 42);
}

void Returns(ULONG_PTR) { DosSleep(100); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  DosExitList(EXLST_ADD, ExitRoutine);
  DosAddRestoreHook([] { Say("[hook]"); });
  Mark m{"[main-unwound]"};
  TID tid;
  if (std::strcmp(argv[1], "last-exits") == 0) {
    // Thread 1 ends first; the worker's DosExit then ends the process.
    DosCreateThread(&tid, LastThread, 0, 0, 0);
    DosExit(EXIT_THREAD, 1);
  } else if (std::strcmp(argv[1], "last-returns") == 0) {
    // The last thread's procedure returns: result 0.
    DosCreateThread(&tid, Returns, 0, 0, 0);
    DosExit(EXIT_THREAD, 1);
  } else if (std::strcmp(argv[1], "alone") == 0) {
    DosExit(EXIT_THREAD, 17);
  }
  Say("[not-reached]");
  return 2;
}
