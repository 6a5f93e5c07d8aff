// DosQueryOwnDir: a real directory of the user's own, made with its parents
// (mode 0700) when asked for; links, files, other users' directories and
// relative paths are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TempDir.h"
#include "os2cp.h"

namespace {

// What stands at the path before the call. kNone leaves it missing, and kForeign needs root, so
// without root that row checks nothing.
enum class Setup { kNone, kDir, kFile, kLink, kForeign };

struct OwnDirCase {
  const char* label;
  const char* pszName;  // below the test's directory; "" for the path as it is
  Setup setup;
  BOOL fCreate;
  APIRET rc;
  // False asks for no check afterwards rather than for absence: the foreign directory still exists
  // after the call, yet its row says false.
  bool fDirAfter;  // a directory of mode 0700 (when made here) afterwards
};

const OwnDirCase kCases[] = {
    {"existing directory", "own", Setup::kDir, FALSE, NO_ERROR, true},
    {"missing, not made", "a/b/sonilo", Setup::kNone, FALSE, ERROR_PATH_NOT_FOUND, false},
    {"missing, made with its parents", "a/b/sonilo", Setup::kNone, TRUE, NO_ERROR, true},
    {"missing, trailing slash", "c/sonilo/", Setup::kNone, TRUE, NO_ERROR, true},
    {"a plain file", "plain", Setup::kFile, TRUE, ERROR_ACCESS_DENIED, false},
    {"a symbolic link to a directory", "link", Setup::kLink, TRUE, ERROR_ACCESS_DENIED, false},
    {"under a plain file", "plain2/sonilo", Setup::kNone, TRUE, ERROR_PATH_NOT_FOUND, false},
    {"another user's directory", "foreign", Setup::kForeign, TRUE, ERROR_ACCESS_DENIED, false},
};

TEST(OwnDir, OwnedRealDirectoriesOnly) {
  for (const OwnDirCase& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each row gets its own directory, so what one row makes cannot satisfy or spoil the next.
    TempDir dir;
    const std::string path = dir.File(c.pszName);
    // Written for every row but needed by "plain2/sonilo" only, where a file stands in the place
    // of a parent and the path cannot be made even with fCreate set.
    WriteFile(dir.File("plain2"), "x");
    switch (c.setup) {
      case Setup::kNone: break;
      case Setup::kDir: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
      case Setup::kFile: WriteFile(path, "x"); break;
      case Setup::kLink:
        ASSERT_EQ(mkdir(dir.File("target").c_str(), 0700), 0);
        ASSERT_EQ(symlink(dir.File("target").c_str(), path.c_str()), 0);
        break;
      case Setup::kForeign:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        // Only root may give a directory away, so chown is tried only then. The continue leaves
        // the row before the call, because a directory still owned by the caller would be
        // accepted.
        if (geteuid() != 0 || chown(path.c_str(), 65534, 65534) != 0) continue;  // needs root
        break;
    }
    EXPECT_EQ(DosQueryOwnDir(path.c_str(), c.fCreate), c.rc);
    struct stat st {};
    // lstat does not follow a link at the end of the path, so a link to a directory does not count
    // as a directory here.
    const bool fDir = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (c.fDirAfter) {
      EXPECT_TRUE(fDir);
      // Only a directory made by the call must have mode 0700. The existing one was made with 0755
      // above and is accepted as it is.
      if (c.setup == Setup::kNone) {
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        struct stat stParent {};
        // The first letter is the whole topmost parent: "a/b/sonilo" gives "a" and "c/sonilo/"
        // gives "c". A row that creates a path with a longer first component would need another
        // way to find it.
        ASSERT_EQ(stat(dir.File(std::string(c.pszName).substr(0, 1)).c_str(), &stParent), 0);
        EXPECT_EQ(stParent.st_mode & 0777, 0700u);
      }
    }
  }
  EXPECT_EQ(DosQueryOwnDir("relative/dir", TRUE), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQueryOwnDir(nullptr, TRUE), ERROR_INVALID_PARAMETER);
  // 5001 characters exceed the 4096 of PATH_MAX on Linux, and the answer must name the length, not
  // a missing path.
  EXPECT_EQ(DosQueryOwnDir(("/" + std::string(5000, 'x')).c_str(), TRUE), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace
