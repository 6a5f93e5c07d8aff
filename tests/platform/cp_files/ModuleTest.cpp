// Modules: the DOSCALLS pseudo-module with its large-file entry points,
// loading a shared library by name from the program's directory, and the
// module that holds an address.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "os2cp.h"

namespace {

// Loads modules, looks up their entry points and checks the answers against the dynamic linker's
// own view. AsPointer copies the bits of a PFN into a plain pointer, so that entry points can be
// compared or passed on as addresses. The tests expect handle 1 for the layer, 2 for the program,
// 0 for the C library and 3 or more for a loaded module. Loads are counted, so each needs its own
// DosFreeModule. CPTESTMOD.so must lie beside the test program.
void* AsPointer(PFN pfn) {
  void* pv;
  memcpy(&pv, &pfn, sizeof pv);
  return pv;
}

// Sets the variable that hides the large-file calls while the object lives. The destructor leaves
// it unset, whatever it held before, so that later tests see the calls again.
class LargeFileSetting {
 public:
  // A null value means unset, which is not the same as an empty string.
  explicit LargeFileSetting(const char* value) {
    if (value) setenv("SONILO_NO_LARGEFILE", value, 1);
    else unsetenv("SONILO_NO_LARGEFILE");
  }
  ~LargeFileSetting() { unsetenv("SONILO_NO_LARGEFILE"); }
};

TEST(Doscalls, LargeFileEntryPointsByOrdinal) {
  LargeFileSetting shown(nullptr);
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosQueryModuleHandle("DOSCALLS", &h));
  EXPECT_NE(0u, h);
  struct Case {
    ULONG ordinal;
    void* expected;
  } cases[] = {{981, reinterpret_cast<void*>(&DosOpenL)},
               {988, reinterpret_cast<void*>(&DosSetFilePtrL)},
               {989, reinterpret_cast<void*>(&DosSetFileSizeL)}};
  for (const Case& c : cases) {
    PFN pfn = nullptr;
    ASSERT_EQ(NO_ERROR, DosQueryProcAddr(h, c.ordinal, nullptr, &pfn)) << c.ordinal;
    EXPECT_EQ(c.expected, AsPointer(pfn)) << c.ordinal;
  }
  PFN pfn = nullptr;
  // 982 lies between valid ordinals but has no entry; a gap is refused, not rounded to a
  // neighbour.
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, 982, nullptr, &pfn));
  // Ordinal 0 means that the name decides.
  ASSERT_EQ(NO_ERROR, DosQueryProcAddr(h, 0, "DosOpen", &pfn));
  EXPECT_EQ(reinterpret_cast<void*>(&DosOpen), AsPointer(pfn));
  // The process does contain malloc, so a search through everything loaded would find it. The
  // pseudo-module must answer for its own calls alone.
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, 0, "malloc", &pfn));
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, 0, "DosNoSuchCall", &pfn));
}

TEST(Doscalls, SettingHidesTheLargeFileEntryPoints) {
  LargeFileSetting hidden("1");
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosQueryModuleHandle("DOSCALLS", &h));
  for (ULONG ordinal : {981u, 988u, 989u}) {
    PFN pfn = nullptr;
    EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, ordinal, nullptr, &pfn)) << ordinal;
    EXPECT_EQ(nullptr, pfn);
  }
  PFN pfn = nullptr;
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, 0, "DosOpenL", &pfn));
  EXPECT_EQ(NO_ERROR, DosQueryProcAddr(h, 0, "DosOpen", &pfn));
  LargeFileSetting other("0");  // only "1" hides them
  // The handle was fetched while the calls were hidden and works again now, so the setting is read
  // at the lookup, not when the handle is given out.
  EXPECT_EQ(NO_ERROR, DosQueryProcAddr(h, 981, nullptr, &pfn));
}

TEST(DosLoadModule, MissingModuleAnswers126WithTheName) {
  char fail[100];
  // Filled with x, so that a missing terminator would show in the comparison.
  memset(fail, 'x', sizeof fail);
  HMODULE h = 77;
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosLoadModule(fail, sizeof fail, "NOSUCHMOD", &h));
  EXPECT_STREQ("NOSUCHMOD", fail);
  char small[4];
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosLoadModule(small, sizeof small, "NOSUCHMOD", &h));
  // Four bytes hold three characters and the terminator.
  EXPECT_STREQ("NOS", small);
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosQueryModuleHandle("NOSUCHMOD", &h));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosLoadModule(fail, sizeof fail, nullptr, &h));
}

std::string ProgramDirectory() {
  char sz[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", sz, sizeof sz - 1);
  // readlink adds no terminator, and one byte was kept free for it. On failure n is -1 and the
  // result becomes an empty string.
  sz[n > 0 ? n : 0] = 0;
  std::string s = sz;
  return s.substr(0, s.rfind('/'));
}

TEST(DosLoadModule, LoadsALibraryFromTheProgramDirectoryByName) {
  char fail[100] = "";
  HMODULE h = 0;
  ASSERT_EQ(NO_ERROR, DosLoadModule(fail, sizeof fail, "CPTESTMOD", &h)) << fail;
  EXPECT_GE(h, 3u);
  HMODULE again = 0;
  // The second load gives the same handle but counts, which is why two frees succeed below.
  ASSERT_EQ(NO_ERROR, DosLoadModule(fail, sizeof fail, "CPTESTMOD", &again));
  EXPECT_EQ(h, again);
  HMODULE byName = 0;
  // The lookup ignores case and adds nothing to the load count, or two frees would not be enough
  // to remove the module.
  ASSERT_EQ(NO_ERROR, DosQueryModuleHandle("cptestmod", &byName));
  EXPECT_EQ(h, byName);

  PFN pfn = nullptr;
  ASSERT_EQ(NO_ERROR, DosQueryProcAddr(h, 0, "CpTestAnswer", &pfn));
  EXPECT_EQ(42, pfn());
  // This refusal and the next must leave pfn alone, because the address of CpTestAnswer in it is
  // used again below.
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, 0, "CpTestMissing", &pfn));
  EXPECT_EQ(ERROR_PROC_NOT_FOUND, DosQueryProcAddr(h, 1, nullptr, &pfn));

  // The module that holds its code is this library, by the layer's handle.
  HMODULE hFound = 0;
  ULONG obj = 99, off = 0;
  char name[PATH_MAX];
  ASSERT_EQ(NO_ERROR, DosQueryModFromEIP(&hFound, &obj, sizeof name, name, &off,
                                         reinterpret_cast<ULONG_PTR>(AsPointer(pfn))));
  EXPECT_EQ(h, hFound);
  char real[PATH_MAX];
  // Resolves symbolic links, so that the expected path has the same form as the reported one.
  ASSERT_NE(nullptr, realpath((ProgramDirectory() + "/CPTESTMOD.so").c_str(), real));
  EXPECT_STREQ(real, name);

  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));  // loaded twice
  // The count reached zero with the second free. From here on the handle, its entry points and the
  // name are unknown.
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosFreeModule(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, DosQueryProcAddr(h, 0, "CpTestAnswer", &pfn));
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosQueryModuleHandle("CPTESTMOD", &byName));
}

TEST(DosLoadModule, PathNamesAreTakenAsGiven) {
  char fail[300] = "";
  HMODULE h = 0;
  std::string path = ProgramDirectory() + "/CPTESTMOD.so";
  ASSERT_EQ(NO_ERROR, DosLoadModule(fail, sizeof fail, path.c_str(), &h)) << fail;
  PFN pfn = nullptr;
  EXPECT_EQ(NO_ERROR, DosQueryProcAddr(h, 0, "CpTestAnswer", &pfn));
  EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  std::string missing = ProgramDirectory() + "/nothere/CPTESTMOD.so";
  // A name with a path is not searched for elsewhere: the library does exist one directory up, yet
  // the load fails and reports the full path.
  EXPECT_EQ(ERROR_MOD_NOT_FOUND, DosLoadModule(fail, sizeof fail, missing.c_str(), &h));
  EXPECT_EQ(missing, fail);
}

// "REXX" is the system's Rexx interpreter, in any case, and never a REXX.so
// of the program's directory.
TEST(DosLoadModule, RexxIsTheSystemsInterpreter) {
  for (const char* name : {"REXX", "rexx"}) {
    char fail[64] = "";
    HMODULE h = 0;
    ASSERT_EQ(NO_ERROR, DosLoadModule(fail, sizeof fail, name, &h)) << name;
    PFN pfn = nullptr;
    ASSERT_EQ(NO_ERROR, DosQueryProcAddr(h, 0, "RexxStart", &pfn)) << name;
    Dl_info info;
    // dladdr names the file that really holds the function, which shows which interpreter was
    // loaded.
    ASSERT_NE(0, dladdr(AsPointer(pfn), &info));
    EXPECT_NE(nullptr, strstr(info.dli_fname, "libregina")) << info.dli_fname;
    EXPECT_EQ(NO_ERROR, DosFreeModule(h));
  }
}

// The index of the PT_LOAD segment holding address a, and the load base,
// from the dynamic linker's view.
struct SegmentOf {
  // The address to find. The caller sets it; FindSegment fills in the other two, and index stays
  // -1 if no segment holds it.
  uintptr_t a;
  int index = -1;
  uintptr_t base = 0;
};

// Called by dl_iterate_phdr once per loaded object until it returns nonzero. It counts PT_LOAD
// headers alone, so in the order PHDR, INTERP, LOAD, LOAD the last one has index 1. The end of a
// segment is exclusive.
int FindSegment(struct dl_phdr_info* info, size_t, void* pv) {
  SegmentOf* p = static_cast<SegmentOf*>(pv);
  int iLoad = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (p->a >= start && p->a < start + ph.p_memsz) {
      p->index = iLoad;
      p->base = info->dlpi_addr;
      return 1;
    }
    ++iLoad;
  }
  return 0;
}

// Finds the segment of the address through the dynamic linker first, then expects the same segment
// number and offset from DosQueryModFromEIP, with the given handle and a path containing nameHas.
void ExpectModule(uintptr_t a, HMODULE hExpected, const std::string& nameHas) {
  SegmentOf seg{a};
  dl_iterate_phdr(FindSegment, &seg);
  ASSERT_GE(seg.index, 0);
  HMODULE h = 99;
  ULONG obj = 99, off = 0;
  char name[PATH_MAX];
  ASSERT_EQ(NO_ERROR, DosQueryModFromEIP(&h, &obj, sizeof name, name, &off, a));
  EXPECT_EQ(hExpected, h);
  EXPECT_NE(std::string::npos, std::string(name).find(nameHas)) << name;
  // The offset counts from the load base, not from the segment: with base 0x1000 and a segment at
  // 0x1200, address 0x1210 gives 0x210.
  EXPECT_EQ(a - seg.base, off);
  EXPECT_EQ(static_cast<ULONG>(seg.index), obj);
  // A short name buffer gets the cut name.
  char shortName[6];
  ASSERT_EQ(NO_ERROR, DosQueryModFromEIP(&h, &obj, sizeof shortName, shortName, &off, a));
  // Six bytes hold five characters of the path and the terminator.
  EXPECT_EQ(std::string(name).substr(0, 5), shortName);
}

TEST(DosQueryModFromEIP, AddressInTheTestProgram) {
  char exe[PATH_MAX];
  ASSERT_NE(nullptr, realpath("/proc/self/exe", exe));
  std::string base = exe;
  // Keeps the slash, so that the match begins at the start of the file name.
  base = base.substr(base.rfind('/'));
  ExpectModule(reinterpret_cast<uintptr_t>(&ExpectModule), 2, base);
}

TEST(DosQueryModFromEIP, AddressInTheCLibrary) {
  // From libc itself: a sanitizer may put its own fopen first.
  void* pvLibc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, pvLibc);
  void* pv = dlsym(pvLibc, "fopen");
  // RTLD_NOLOAD took one more reference to a library already in use. Dropping it leaves libc
  // mapped, and the address stays valid.
  dlclose(pvLibc);
  ASSERT_NE(nullptr, pv);
  ExpectModule(reinterpret_cast<uintptr_t>(pv), 0, "libc");
}

TEST(DosQueryModFromEIP, AddressInTheLayerIsDoscalls) {
  ExpectModule(reinterpret_cast<uintptr_t>(&DosQueryModFromEIP), 1, "/lib");
}

TEST(DosQueryModFromEIP, AnonymousMemoryAndZeroAreRefused) {
  HMODULE h = 0;
  ULONG obj = 0, off = 0;
  char name[64];
  int* p = new int(3);
  // Heap memory belongs to no module file, so there is no name or segment to report.
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosQueryModFromEIP(&h, &obj, sizeof name, name, &off, reinterpret_cast<ULONG_PTR>(p)));
  delete p;
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosQueryModFromEIP(&h, &obj, sizeof name, name, &off, 0));
  EXPECT_EQ(ERROR_INVALID_ADDRESS, DosQueryModFromEIP(&h, &obj, sizeof name, name, &off, 16));
}

}  // namespace
