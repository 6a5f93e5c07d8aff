// LayerReadMem: copies from readable memory of every kind, refuses (without
// faulting) unmapped, reserved and kernel-only addresses and ranges that run
// into them, checks its arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "os2cp.h"

namespace {

alignas(16) const char s_achStatic[] = "static data to copy";

PVOID AsPointer(uintptr_t ul) { return reinterpret_cast<PVOID>(ul); }

// Two committed pages followed by a reserved one, and a freed page.
class LayerReadMemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DosAllocMem(&pvPages, 3 * 4096, PAG_READ | PAG_WRITE), NO_ERROR);  // reserved
    ASSERT_EQ(DosSetMem(pvPages, 2 * 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    std::memset(pvPages, 0x6B, 2 * 4096);
    ASSERT_EQ(DosAllocMem(&pvFreed, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    ASSERT_EQ(DosFreeMem(pvFreed), NO_ERROR);
  }
  void TearDown() override { DosFreeMem(pvPages); }
  BYTE* Page(int i) { return static_cast<BYTE*>(pvPages) + 4096 * i; }

  PVOID pvPages = nullptr;
  PVOID pvFreed = nullptr;
};

TEST_F(LayerReadMemTest, CopiesReadableMemory) {
  char achStack[64];
  std::strcpy(achStack, "stack bytes");
  std::string strHeap(5000, 'h');
  struct Case {
    const char* pszName;
    const void* pv;
    ULONG cb;
  };
  const Case cases[] = {
      {"stack", achStack, 12},
      {"static", s_achStatic, sizeof s_achStatic},
      {"heap", strHeap.data(), 5000},
      {"committed pages", Page(0), 2 * 4096},
      {"across the committed pages", Page(1) - 8, 16},
      {"program code", reinterpret_cast<const void*>(&LayerReadMem), 16},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> ab(c.cb, 0);
    EXPECT_EQ(LayerReadMem(c.pv, ab.data(), c.cb), NO_ERROR) << c.pszName;
    EXPECT_EQ(std::memcmp(ab.data(), c.pv, c.cb), 0) << c.pszName;
  }
}

TEST_F(LayerReadMemTest, RefusesWhatIsNotReadable) {
  struct Case {
    const char* pszName;
    const void* pv;
    ULONG cb;
  };
  const Case cases[] = {
      {"null", nullptr, 16},
      {"freed page", pvFreed, 16},
      {"reserved page", Page(2), 16},
      {"into the reserved page", Page(2) - 8, 16},
      {"beyond the user range", AsPointer(~uintptr_t{0} - 4095), 16},
      {"range wrapping past the end", AsPointer(~uintptr_t{0} - 7), 16},
  };
  for (const Case& c : cases) {
    BYTE ab[16];
    EXPECT_EQ(LayerReadMem(c.pv, ab, c.cb), ERROR_INVALID_ADDRESS) << c.pszName;
  }
}

TEST_F(LayerReadMemTest, Arguments) {
  EXPECT_EQ(LayerReadMem(s_achStatic, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LayerReadMem(pvFreed, nullptr, 0), NO_ERROR);  // nothing to copy
  BYTE b = 0x11;
  EXPECT_EQ(LayerReadMem(s_achStatic, &b, 0), NO_ERROR);
  EXPECT_EQ(b, 0x11);
}

// A forked child reads its own memory, not its parent's (where the value
// differs), also when the parent has used the call before.
TEST(LayerReadMemFork, ChildReadsItsOwnMemory) {
  static volatile ULONG s_ulValue = 1;
  ULONG ul = 0;
  ASSERT_EQ(LayerReadMem(const_cast<ULONG*>(&s_ulValue), &ul, sizeof ul), NO_ERROR);
  ASSERT_EQ(ul, 1u);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    s_ulValue = 2;
    ULONG ulChild = 0;
    const bool fOk = LayerReadMem(const_cast<ULONG*>(&s_ulValue), &ulChild, sizeof ulChild) ==
                         NO_ERROR && ulChild == 2;
    _exit(fOk ? 0 : 1);
  }
  int iStatus = 0;
  ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
  EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
}

}  // namespace
