// DosGetInfoBlocks: the thread and process blocks and the command-line block.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLineBlock.h"
#include "CpTestUtil.h"
#include "os2cp.h"

// Checks what DosGetInfoBlocks hands out. Table cases pin down how an argument vector is joined
// into the command-line block; two further tests then read the real block, one in this process and
// one in a copy of the test program spawned with awkward arguments. That copy reports through a
// pipe, and a static object makes it do so before the test framework starts. The remaining tests
// compare the process ids with the system's, and the thread block with what a thread can observe
// about its own stack, priority and handler chain.
extern char** environ;

namespace {

std::string Block(const char* p) {
  // argv[0] NUL args NUL NUL: up to and with the second NUL after the args.
  const char* pArgs = p + std::strlen(p) + 1;
  // The end lies on the second NUL, which the + 1 below then includes. With no arguments, "sonilo"
  // gives pArgs at offset 7 and pEnd at 8, so 9 bytes: the name and three NULs.
  const char* pEnd = pArgs + std::strlen(pArgs) + 1;
  return std::string(p, size_t(pEnd - p) + 1);
}

struct BlockCase {
  std::vector<std::string> argv;
  std::string sExpected;
};

class CommandLineBuild : public testing::TestWithParam<BlockCase> {};

TEST_P(CommandLineBuild, QuotesWordsWithBlanks) {
  EXPECT_EQ(cp::BuildCommandLineBlock(GetParam().argv), GetParam().sExpected);
}

using namespace std::string_literals;

// The s suffix keeps the embedded NULs; a plain literal would stop at the first. The cases fix the
// quoting rules: a word that is empty or holds a blank, tab or quote is quoted, with inner quotes
// doubled, while an option such as /rexx: keeps its name outside when only its value needs
// quoting.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineBuild,
    testing::Values(
        BlockCase{{"sonilo"}, "sonilo\0\0\0"s},
        BlockCase{{"sonilo", "/r", "/f:22050", "talk"}, "sonilo\0/r /f:22050 talk\0\0"s},
        BlockCase{{"/usr/bin/sonilo", "My Song.wav"}, "/usr/bin/sonilo\0\"My Song.wav\"\0\0"s},
        BlockCase{{"s", "/rexx:my proc.cmd", "-o:a b"}, "s\0/rexx:\"my proc.cmd\" -o:\"a b\"\0\0"s},
        BlockCase{{"s", "/p", "C:\\My Music\\x.wav"}, "s\0/p \"C:\\My Music\\x.wav\"\0\0"s},
        BlockCase{{"s", "/tmp/a b.wav"}, "s\0\"/tmp/a b.wav\"\0\0"s},
        BlockCase{{"s", "/a b:c d"}, "s\0\"/a b:c d\"\0\0"s},  // blank in the name: whole word
        BlockCase{{"s", "tab\there"}, "s\0\"tab\there\"\0\0"s},
        BlockCase{{"s", "", "x"}, "s\0\"\" x\0\0"s},
        BlockCase{{"s", "say \"hi\" now"}, "s\0\"say \"\"hi\"\" now\"\0\0"s},
        BlockCase{{"s", "12\" mix.wav"}, "s\0\"12\"\" mix.wav\"\0\0"s},
        BlockCase{{"s", "\"q\".wav"}, "s\0\"\"\"q\"\".wav\"\0\0"s},  // no blank, a quote first
        BlockCase{{"s", "/rexx:a \"b\""}, "s\0/rexx:\"a \"\"b\"\"\"\0\0"s},
        BlockCase{{}, "\0\0\0"s}));

TEST(CommandLineBlock, ProcessBlockMatchesItsArguments) {
  PPIB ppib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(nullptr, &ppib), NO_ERROR);
  ASSERT_NE(ppib->pib_pchcmd, nullptr);
  EXPECT_EQ(Block(ppib->pib_pchcmd), cp::BuildCommandLineBlock(cp::ProcessArguments()));
}

// Child side of CommandLineBlock.RealProcessArguments: with
// SONILO_CMDLINE_CHILD set, the test program prints its command-line block as
// hex between markers and ends before any test runs.
struct CommandLineChild {
  CommandLineChild() {
    if (!std::getenv("SONILO_CMDLINE_CHILD")) return;
    PPIB ppib;
    DosGetInfoBlocks(nullptr, &ppib);
    std::string s = Block(ppib->pib_pchcmd);
    std::printf("<<");
    // The unsigned type keeps bytes from 0x80 up at two digits; a sign-extended char would print
    // eight and upset the decoding.
    for (unsigned char c : s) std::printf("%02x", c);
    std::printf(">>\n");
    // _exit does not flush stdio buffers, so without this the parent could read nothing.
    std::fflush(stdout);
    _exit(0);
  }
} g_commandLineChild;

TEST(CommandLineBlock, RealProcessArguments) {
  const std::string sExe = "/proc/self/exe";
  char szPath[4096];
  // readlink adds no terminator, hence the byte kept free for it.
  const ssize_t n = readlink(sExe.c_str(), szPath, sizeof szPath - 1);
  ASSERT_GT(n, 0);
  szPath[n] = 0;
  const std::vector<std::string> args = {szPath, "--gtest_filter=None", "My Song.wav",
                                         "/rexx:my proc.cmd", "-x:y", "plain"};
  std::vector<char*> argv;
  for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = {"SONILO_CMDLINE_CHILD=1"};
  for (char** pp = environ; *pp; ++pp) env.push_back(*pp);
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, as growing the vector could move the strings.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  int afd[2];
  ASSERT_EQ(pipe(afd), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, afd[1], 1);
  posix_spawn_file_actions_addclose(&fa, afd[0]);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, szPath, &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end must be closed, or the read loop would never see end of file.
  close(afd[1]);
  std::string sOut;
  char ach[4096];
  ssize_t cb;
  while ((cb = read(afd[0], ach, sizeof ach)) > 0) sOut.append(ach, size_t(cb));
  close(afd[0]);
  int iStatus = 0;
  // Reaped only after the pipe is drained, so the child cannot hang on a full pipe.
  waitpid(pid, &iStatus, 0);
  EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);

  const size_t iStart = sOut.find("<<"), iEnd = sOut.find(">>");
  ASSERT_NE(iStart, std::string::npos);
  ASSERT_NE(iEnd, std::string::npos);
  std::string sBlock;
  for (size_t i = iStart + 2; i + 1 < iEnd; i += 2)
    sBlock += char(std::stoi(sOut.substr(i, 2), nullptr, 16));
  const std::string sExpected = std::string(szPath) + '\0' +
                                "--gtest_filter=None \"My Song.wav\" /rexx:\"my proc.cmd\" "
                                "-x:y plain" + '\0' + '\0';
  EXPECT_EQ(sBlock, sExpected);
}

TEST(InfoBlocks, ProcessIds) {
  PPIB ppib;
  ASSERT_EQ(DosGetInfoBlocks(nullptr, &ppib), NO_ERROR);
  EXPECT_EQ(ppib->pib_ulpid, ULONG(getpid()));
  EXPECT_EQ(ppib->pib_ulppid, ULONG(getppid()));
  EXPECT_EQ(DosGetInfoBlocks(nullptr, nullptr), NO_ERROR);
}

// Values copied out of the thread block, so that they can be checked after the thread has ended.
// The two pointers are only compared: the handler they refer to is gone once ReadTib returns.
struct TibSeen {
  TID tid = 0;
  bool fStackInBounds = false;
  ULONG ulPri = 0;
  PVOID pvChain = nullptr;
  PVOID pvHandler = nullptr;
  size_t cbStack = 0;
};

void ReadTib(TibSeen* p) {
  int iLocal = 0;
  // Registered before the block is read, so this record should be the head of the chain.
  cptest::CHandler handler;
  PTIB ptib = nullptr;
  DosGetInfoBlocks(&ptib, nullptr);
  p->tid = ptib->tib_ptib2->tib2_ultid;
  const char* pc = reinterpret_cast<const char*>(&iLocal);
  p->fStackInBounds = pc >= static_cast<const char*>(ptib->tib_pstack) &&
                      pc < static_cast<const char*>(ptib->tib_pstacklimit);
  p->ulPri = ptib->tib_ptib2->tib2_ulpri;
  p->cbStack = size_t(static_cast<const char*>(ptib->tib_pstacklimit) - static_cast<const char*>(ptib->tib_pstack));
  p->pvChain = ptib->tib_pexchain;
  p->pvHandler = &handler.reg;
}

TEST(InfoBlocks, ThreadBlockOnMainAndCreatedThread) {
  TibSeen main;
  ReadTib(&main);
  EXPECT_EQ(main.tid, 1u);
  EXPECT_TRUE(main.fStackInBounds);
  // Class 2 (regular) in the high byte, level 0 in the low one.
  EXPECT_EQ(main.ulPri, 0x200u);
  EXPECT_EQ(main.pvChain, main.pvHandler);

  // Static, because a lambda without captures, as needed for a plain function pointer, can still
  // reach it.
  static TibSeen other;
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, [](ULONG_PTR) { ReadTib(&other); }, 0, 0, 4096), NO_ERROR);
  // The wait also ensures that the thread has finished writing other before it is read.
  ASSERT_EQ(cptest::WaitGone(tid), NO_ERROR);
  EXPECT_EQ(other.tid, tid);
  EXPECT_TRUE(other.fStackInBounds);
  EXPECT_EQ(other.pvChain, other.pvHandler);
  EXPECT_GE(other.cbStack, 1024u * 1024u);  // 4096 asked: raised to the minimum
}

}  // namespace
