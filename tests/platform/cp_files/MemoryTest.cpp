// DosAllocMem, DosFreeMem, DosSetMem and DosQueryMem against the real
// memory map.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "os2cp.h"

namespace {

// Allocates, changes and frees blocks of pages and asks DosQueryMem what became of them. QueryMem
// bundles the return code, size and flags of one query. The size runs from the queried address to
// the end of the pages in the same state, and PAG_BASE marks the first page of a block, so
// together they show how a change splits it. Later tests query memory that did not come from
// DosAllocMem: the stack, code, the heap and mappings made with mmap.
constexpr ULONG kPage = 4096;

// One answer of DosQueryMem: return code, bytes from the address to the end of its range, and PAG_
// flags.
struct Query {
  APIRET rc;
  ULONG cb;
  ULONG fl;
};

// Both outputs start as 0xDEADBEEF, so a value the call did not store stands out. Zero would not
// do, since it could pass for the flags of a reserved page.
Query QueryMem(const void* p) {
  Query q{0, 0xDEADBEEF, 0xDEADBEEF};
  q.rc = DosQueryMem(const_cast<void*>(p), &q.cb, &q.fl);
  return q;
}

TEST(DosAllocMem, GivesZeroFilledCommittedPagesWithBaseOnFirstPageOnly) {
  PVOID pv = nullptr;
  ASSERT_EQ(NO_ERROR, DosAllocMem(&pv, 3 * kPage, PAG_COMMIT | PAG_READ | PAG_WRITE));
  ASSERT_NE(nullptr, pv);
  ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(pv) % kPage);
  const unsigned char* pb = static_cast<unsigned char*>(pv);
  for (ULONG i = 0; i < 3 * kPage; ++i) ASSERT_EQ(0, pb[i]) << i;
  // Writing to each page shows that the whole block is writable, not just its first page.
  memset(pv, 0x5A, 3 * kPage);

  Query first = QueryMem(pv);
  EXPECT_EQ(NO_ERROR, first.rc);
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_WRITE | PAG_BASE), first.fl);
  EXPECT_EQ(3 * kPage, first.cb);

  // Counting starts at the exact address, not at its page: 12288 - 4096 - 100 = 8092 bytes are
  // left. PAG_BASE is missing because this is the second page.
  Query second = QueryMem(pb + kPage + 100);
  EXPECT_EQ(NO_ERROR, second.rc);
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_WRITE), second.fl);
  EXPECT_EQ(2 * kPage - 100, second.cb);

  EXPECT_EQ(NO_ERROR, DosFreeMem(pv));
  Query gone = QueryMem(pv);
  EXPECT_EQ(NO_ERROR, gone.rc);
  // Tests the one flag and no size, because the freed pages may have joined a larger gap.
  EXPECT_TRUE(gone.fl & PAG_FREE) << std::hex << gone.fl;
}

TEST(DosAllocMem, BlocksNextToEachOtherKeepTheirOwnBase) {
  // Adjacent anonymous mappings with equal protection merge in the kernel's
  // map; the allocation table must still tell the blocks apart.
  PVOID a[8];
  for (PVOID& p : a) ASSERT_EQ(NO_ERROR, DosAllocMem(&p, kPage, fALLOC & ~PAG_EXECUTE));
  for (PVOID p : a) {
    Query q = QueryMem(p);
    EXPECT_EQ(NO_ERROR, q.rc);
    EXPECT_TRUE(q.fl & PAG_BASE);
    // Blocks taken as one merged range would give a size above one page for those with a neighbour
    // behind them.
    EXPECT_EQ(kPage, q.cb);
  }
  for (PVOID p : a) EXPECT_EQ(NO_ERROR, DosFreeMem(p));
}

TEST(DosAllocMem, RefusesBadArguments) {
  PVOID pv = nullptr;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosAllocMem(&pv, 0, PAG_COMMIT | PAG_READ));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosAllocMem(nullptr, kPage, PAG_COMMIT | PAG_READ));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosAllocMem(&pv, kPage, PAG_COMMIT));  // no access
  // The high bit is not an accepted flag, and the valid PAG_READ beside it does not save the call.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosAllocMem(&pv, kPage, 0x80000000u | PAG_READ));
}

TEST(DosFreeMem, TakesTheBaseOnly) {
  PVOID pv = nullptr;
  ASSERT_EQ(NO_ERROR, DosAllocMem(&pv, 2 * kPage, PAG_COMMIT | PAG_READ | PAG_WRITE));
  // The address lies inside the block but is not its base. The refusal leaves the block whole, as
  // the later free by base shows.
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosFreeMem(static_cast<char*>(pv) + kPage));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosFreeMem(nullptr));
  int onStack = 0;
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosFreeMem(&onStack));
  EXPECT_EQ(NO_ERROR, DosFreeMem(pv));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosFreeMem(pv));  // not twice
}

TEST(DosSetMem, DecommitsAndRecommitsZeroed) {
  PVOID pv = nullptr;
  ASSERT_EQ(NO_ERROR, DosAllocMem(&pv, 4 * kPage, PAG_COMMIT | PAG_READ | PAG_WRITE));
  char* pb = static_cast<char*>(pv);
  memset(pb, 1, 4 * kPage);

  // Takes pages 1 and 2 out of 0 to 3, which leaves three ranges: a committed base page, two
  // reserved pages and a committed last page.
  ASSERT_EQ(NO_ERROR, DosSetMem(pb + kPage, 2 * kPage, PAG_DECOMMIT));
  Query q = QueryMem(pb + kPage);
  EXPECT_EQ(NO_ERROR, q.rc);
  // PAG_FREE is off too: decommitted pages still belong to the block and keep their addresses.
  EXPECT_EQ(0u, q.fl & (PAG_COMMIT | PAG_READ | PAG_WRITE | PAG_FREE)) << std::hex << q.fl;
  EXPECT_EQ(0u, q.fl & PAG_BASE);
  EXPECT_EQ(2 * kPage, q.cb);
  Query head = QueryMem(pb);
  // The range of the first page now ends after 4096 bytes, where the reserved pages begin.
  EXPECT_EQ(kPage, head.cb);
  EXPECT_TRUE(head.fl & PAG_BASE);
  Query tail = QueryMem(pb + 3 * kPage);
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_WRITE), tail.fl);

  // Commits page 1 alone, this time without write access. The 1 bytes stored earlier must not come
  // back.
  ASSERT_EQ(NO_ERROR, DosSetMem(pb + kPage, kPage, PAG_COMMIT | PAG_READ));
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ), QueryMem(pb + kPage).fl);
  EXPECT_EQ(0, pb[kPage]);  // contents were dropped

  // Five pages from the base of a four-page block run past its end.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosSetMem(pb, 5 * kPage, PAG_COMMIT | PAG_READ));
  // Commit and decommit contradict each other in one call.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosSetMem(pb, kPage, PAG_COMMIT | PAG_DECOMMIT));
  int onStack = 0;
  // The stack is mapped memory, but no block of DosAllocMem, so its protection may not be changed
  // here.
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosSetMem(&onStack, 4, PAG_COMMIT | PAG_READ));
  EXPECT_EQ(NO_ERROR, DosFreeMem(pv));
}

TEST(DosAllocMem, WithoutCommitOnlyReserves) {
  PVOID pv = nullptr;
  ASSERT_EQ(NO_ERROR, DosAllocMem(&pv, 2 * kPage, PAG_READ | PAG_WRITE));
  Query q = QueryMem(pv);
  // The access flags given at allocation are not reported while the pages are merely reserved.
  EXPECT_EQ(ULONG(PAG_BASE), q.fl);
  ASSERT_EQ(NO_ERROR, DosSetMem(pv, kPage, PAG_COMMIT | PAG_READ | PAG_WRITE));
  // This store would fault if the commit above had not taken effect.
  static_cast<char*>(pv)[10] = 7;
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_WRITE | PAG_BASE), QueryMem(pv).fl);
  EXPECT_EQ(NO_ERROR, DosFreeMem(pv));
}

TEST(DosQueryMem, StackAddressIsCommittedReadWrite) {
  volatile int local = 5;
  Query q = QueryMem(const_cast<int*>(&local));
  EXPECT_EQ(NO_ERROR, q.rc);
  // PAG_BASE is masked out, since the variable may happen to lie in the first page of the stack's
  // mapping.
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_WRITE), q.fl & ~PAG_BASE);
  EXPECT_GE(q.cb, sizeof(int));
}

TEST(DosQueryMem, CodeIsReadExecute) {
  Query q = QueryMem(reinterpret_cast<void*>(&DosQueryMem));
  EXPECT_EQ(NO_ERROR, q.rc);
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_EXECUTE), q.fl & ~PAG_BASE);
}

TEST(DosQueryMem, UnmappedAddressIsFreeWithTheGapSize) {
  // Map three pages and unmap the middle one: a known hole.
  char* p = static_cast<char*>(mmap(nullptr, 3 * kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(p));
  ASSERT_EQ(0, munmap(p + kPage, kPage));
  // Eight bytes into the one-page hole, so 4096 - 8 = 4088 bytes remain up to the next mapping.
  Query q = QueryMem(p + kPage + 8);
  EXPECT_EQ(NO_ERROR, q.rc);
  EXPECT_EQ(ULONG(PAG_FREE), q.fl);
  EXPECT_EQ(kPage - 8, q.cb);
  Query after = QueryMem(p + 2 * kPage);
  // A mapping the layer did not allocate gets PAG_BASE on its first page as well.
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_BASE), after.fl);
  munmap(p, kPage);
  munmap(p + 2 * kPage, kPage);
}

TEST(DosQueryMem, AddressZeroAndKernelRangeAreRefused) {
  ULONG cb = 0, fl = 0;
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosQueryMem(nullptr, &cb, &fl));
  // An address close to the top of the address space, far beyond what a user process can map.
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosQueryMem(reinterpret_cast<void*>(~uintptr_t(0) - 4096), &cb, &fl));
  int x = 0;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosQueryMem(&x, nullptr, &fl));
}

// A mapped file whose path is longer than the map reader's line buffer must
// not confuse the lines after it.
TEST(DosQueryMem, MappingWithAVeryLongPathKeepsTheRestOfTheMapReadable) {
  TempDir dir;
  std::string path = dir.Path();
  // Twelve levels of 251 characters add 3012 to the path. Each name stays below Linux's limit of
  // 255 and the whole below 4096, so mkdir and open still accept it.
  for (int i = 0; i < 12; ++i) {
    path += "/" + std::string(250, static_cast<char>('a' + i));
    ASSERT_EQ(0, mkdir(path.c_str(), 0700));
  }
  path += "/f";
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, 2 * kPage));
  char* pFile = static_cast<char*>(mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, fd, 0));
  // The mapping holds its own reference to the file and outlives the descriptor.
  close(fd);
  ASSERT_NE(MAP_FAILED, static_cast<void*>(pFile));
  // Queries the second page, so one page remains and PAG_BASE is off. PAG_SHARED comes from
  // MAP_SHARED.
  Query q = QueryMem(pFile + kPage);
  EXPECT_EQ(ULONG(PAG_COMMIT | PAG_READ | PAG_SHARED), q.fl);
  EXPECT_EQ(kPage, q.cb);
  // Mappings listed after it are still found.
  volatile int local = 1;
  EXPECT_TRUE(QueryMem(const_cast<int*>(&local)).fl & PAG_WRITE);
  HMODULE h = 0;
  ULONG obj = 0, off = 0;
  char name[64];
  // The name buffer has 64 bytes for a path of over 3000, so only the beginning is compared. The
  // temporary directory's path and its slash must fit into 63 characters.
  EXPECT_EQ(NO_ERROR, DosQueryModFromEIP(&h, &obj, sizeof name, name, &off, reinterpret_cast<ULONG_PTR>(pFile)));
  EXPECT_EQ(dir.Path() + "/", std::string(name, dir.Path().size() + 1));  // the path, cut
  munmap(pFile, 2 * kPage);
}

TEST(DosQueryMem, HeapBlockIsCommitted) {
  char* p = new char[100];
  Query q = QueryMem(p);
  EXPECT_EQ(NO_ERROR, q.rc);
  EXPECT_TRUE(q.fl & PAG_COMMIT);
  EXPECT_FALSE(q.fl & PAG_FREE);
  // The range goes on to the end of the mapping around the block, hence at least 100 and not
  // exactly.
  EXPECT_GE(q.cb, 100u);
  delete[] p;
}

}  // namespace
