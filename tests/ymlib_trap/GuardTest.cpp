// Function guards: the record layout, the per-thread chain, the report mask
// and the switch test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Trap.h"
#include "TrapReport.h"

namespace {

// Names of the guards on the calling thread's chain, innermost first.
std::vector<std::string> ChainNames() {
  PTIB ptib = nullptr;
  DosGetInfoBlocks(&ptib, nullptr);
  std::vector<std::string> names;
  // The chain may end with a null pointer or with END_OF_CHAIN. Records for which FromRegistration
  // gives no guard are passed over, so only guards appear in the list.
  for (auto p = static_cast<PEXCEPTIONREGISTRATIONRECORD>(ptib->tib_pexchain);
       p && p != END_OF_CHAIN; p = p->prev_structure)
    if (CYmGuard* g = CYmGuard::FromRegistration(p)) names.push_back(g->Name());
  return names;
}

// The list is taken here, while the guards of this function and its callers are still open; after
// the return they would be gone from the chain.
void Innermost(std::vector<std::string>* pNames) {
  YM_GUARD("Innermost");
  *pNames = ChainNames();
}

void Middle(std::vector<std::string>* pNames) {
  YM_GUARD("Middle", 1, 2, 3, 4);
  Innermost(pNames);
}

void Thrower() {
  YM_GUARD("Thrower");
  throw 7;
}

void ThrowThrough() {
  YM_GUARD("ThrowThrough");
  Thrower();
}

TEST(Guard, ChainListsNamesInnermostFirstAndCloses) {
  YM_GUARD("Outer");
  std::vector<std::string> names;
  Middle(&names);
  // At least three, because the thread may have further guards outside this test; they would
  // follow "Outer".
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "Innermost");
  EXPECT_EQ(names[1], "Middle");
  EXPECT_EQ(names[2], "Outer");
  // after the calls returned only the outer guard is left
  std::vector<std::string> after = ChainNames();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "Outer");
}

// Unwinding leaves Thrower first and then ThrowThrough, closing their guards on the way. If one
// stayed on the chain, it would be found in front of "Catcher" and would point into a stack frame
// that no longer exists.
TEST(Guard, ThrownExceptionClosesGuardsInReverseOrder) {
  YM_GUARD("Catcher");
  try {
    ThrowThrough();
    FAIL() << "no exception";
  } catch (int) {
  }
  std::vector<std::string> after = ChainNames();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "Catcher");
}

// These offsets are fixed: the name starts at 8 and has 30 characters plus a NUL at 38, the first
// value is at 43 and the fourth at 43 + 3 * 4 = 55. Moving a field breaks code that reads the
// record by offset.
TEST(Guard, RecordLayout) {
  const char* psz40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  ASSERT_EQ(std::strlen(psz40), 40u);
  CYmGuard g(psz40, 0x11111111, 0x22222222, 0x33333333, 0x44444444);
  const BYTE* p = g.Record();
  // name cut to 30 characters and NUL-terminated
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 8)), std::string(psz40, 30));
  EXPECT_EQ(p[38], 0);
  ULONG ul;
  // memcpy is used since offsets such as 43 are not aligned for a ULONG.
  std::memcpy(&ul, p + 43, 4);
  EXPECT_EQ(ul, 0x11111111u);
  std::memcpy(&ul, p + 55, 4);
  EXPECT_EQ(ul, 0x44444444u);
  std::memcpy(&ul, p + 59, 4);
  EXPECT_EQ(ul, 0u);  // no recovery procedure
  EXPECT_EQ(p[63] & 1, 1);  // carries values
  EXPECT_EQ(p[68], 0);      // registered
  std::memcpy(&ul, p + 4, 4);
  // The field has four bytes, so the handler's address is narrowed to ULONG in the same way before
  // comparing.
  EXPECT_EQ(ul, static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(&YmTrapHandler)));
  // Closing early changes byte 68 from 0 to 1, and the record stays readable because g itself
  // still exists.
  g.Close();
  EXPECT_EQ(g.Record()[68], 1);
  g.Close();  // closing twice is harmless
}

// Asking a guard without values for one gives 0, and the flag in byte 63 tells this apart from a
// stored 0.
TEST(Guard, PlainGuardHasNoValues) {
  CYmGuard g("Plain");
  EXPECT_FALSE(g.HasValues());
  EXPECT_EQ(g.Value(1), 0u);
  EXPECT_EQ(g.Record()[63] & 1, 0);
}

// Only the address of this function matters; the test compares it and raises no exception.
ULONG Recover(PEXCEPTIONREPORTRECORD, ULONG_PTR, ULONG_PTR) { return 0; }

// A recovery guard has an empty name, and its extra value is stored as the fourth one.
TEST(Guard, RecoveryGuardKeepsProcedureDataAndValue) {
  int iData = 0;
  CYmGuard g(&Recover, reinterpret_cast<ULONG_PTR>(&iData), 5);
  EXPECT_EQ(g.Name()[0], '\0');
  EXPECT_EQ(g.pfnRecovery, &Recover);
  EXPECT_EQ(g.ulRecoveryData, reinterpret_cast<ULONG_PTR>(&iData));
  EXPECT_EQ(g.Value(4), 5u);
}

struct MaskCase {
  ULONG ulXcpt;
  bool fReported;
};

// By default errors are reported, even under unknown codes such as 0x12345678, while guard pages,
// stack growth, termination, unwinding and signals are not. The defaults have to be checked first,
// because SetReported then changes the same guard in both directions.
TEST(Guard, DefaultReportMask) {
  const MaskCase cases[] = {
      {XCPT_ACCESS_VIOLATION, true},        {XCPT_INTEGER_DIVIDE_BY_ZERO, true},
      {XCPT_FLOAT_DIVIDE_BY_ZERO, true},    {XCPT_ILLEGAL_INSTRUCTION, true},
      {XCPT_DATATYPE_MISALIGNMENT, true},   {XCPT_BREAKPOINT, true},
      {XCPT_IN_PAGE_ERROR, true},           {XCPT_PRIVILEGED_INSTRUCTION, true},
      {0xC004FFFFu, true},                  {0x12345678u, true},
      {XCPT_GUARD_PAGE_VIOLATION, false},   {XCPT_UNABLE_TO_GROW_STACK, false},
      {XCPT_PROCESS_TERMINATE, false},      {XCPT_ASYNC_PROCESS_TERMINATE, false},
      {XCPT_UNWIND, false},                 {XCPT_SIGNAL, false},
      {0x20000u, false},                    {XCPT_BAD_STACK, true},
  };
  CYmGuard g("Mask");
  for (const MaskCase& c : cases)
    EXPECT_EQ(g.Reports(c.ulXcpt), c.fReported) << std::hex << c.ulXcpt;
  g.SetReported(XCPT_SIGNAL, true);
  EXPECT_TRUE(g.Reports(XCPT_SIGNAL));
  g.SetReported(XCPT_ACCESS_VIOLATION, false);
  EXPECT_FALSE(g.Reports(XCPT_ACCESS_VIOLATION));
}

struct SwitchCase {
  const char* pszText;
  bool fFound;
};

// The switch may start anywhere but must be followed by a blank or the end. In "/Exc/ExcSignal"
// the match fails at the second slash, which must itself be tried as a new start, or the switch
// would be missed.
TEST(Guard, SwitchTest) {
  const SwitchCase cases[] = {
      {"/ExcSignal", true},
      {"/r take.wav /ExcSignal", true},
      {"/ExcSignal /r", true},
      {"x/ExcSignal", true},          // need not start a word
      {"/ExcSignalX", false},         // must end with a blank or the end
      {"/excsignal", false},          // case-sensitive
      {"/ExcSig", false},
      {"/Exc/ExcSignal", true},       // a failed partial match goes on
      {"/ExcSignal:1", false},
      {"", false},
  };
  for (const SwitchCase& c : cases)
    EXPECT_EQ(YmHasSwitchIn(c.pszText, "/ExcSignal"), c.fFound) << c.pszText;
}

}  // namespace
