// Test program: faults inside nested guards in the way its first argument
// names, so that the tests can read the trap report it leaves.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "Trap.h"

namespace {

// Passes the first argument from main through Outer to Fault, which causes the named fault inside
// three nested guards, so that a report has a chain to show. The globals are volatile to keep the
// compiler from working out the division, the null store or the recursion in advance. A thrown
// string leaves by main's handler instead.
volatile int g_iZero = 0;
volatile int* volatile g_piNull = nullptr;

volatile bool g_fDeeper = true;

// Each level touches a 4096-byte volatile buffer and reads it again after the call, so the frame
// must stay and the stack runs out.
int Recurse(int i) {
  volatile char ab[4096];
  ab[0] = static_cast<char>(i);
  return (g_fDeeper ? Recurse(i + 1) : 0) + ab[0];
}

void Fault(const std::string& mode) {
  YM_GUARD("TrapVictim::Inner_name_of_forty_characters_");  // 40 characters
  if (mode == "null") {
    *g_piNull = 1;
  } else if (mode == "divide") {
    std::printf("%d\n", 1000 / g_iZero);
  } else if (mode == "stack") {
    std::printf("%d\n", Recurse(0));
  } else if (mode == "raise") {
    EXCEPTIONREPORTRECORD rec{};
    rec.ExceptionNum = 0xC004FFFFu;
    rec.fHandlerFlags = EH_NONCONTINUABLE;
    rec.cParameters = 3;
    rec.ExceptionInfo[0] = 81;
    rec.ExceptionInfo[1] = 1;
    rec.ExceptionInfo[2] = 2;
    DosRaiseException(&rec);
  } else if (mode == "throw") {
    throw std::string("an error text for the user");
  } else if (mode == "sigint") {
    std::raise(SIGINT);
  }
}

void Outer(const std::string& mode) {
  YM_GUARD("TrapVictim::Outer", 0x11111111, 0x22222222, 0x33333333, 0x44444444);
  Fault(mode);
}

}  // namespace

int main(int argc, char** argv) {
  YM_GUARD("main");
  if (argc < 2) return 2;
  try {
    Outer(argv[1]);
  } catch (const std::string& text) {
    std::fprintf(stderr, "\n%s\n", text.c_str());
    return 1000;
  }
  return 0;
}
