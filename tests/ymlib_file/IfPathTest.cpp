// IsExistingFile: files count, directories and missing paths do not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "IfPath.h"
#include "TestDir.h"

namespace {

class IfPath : public TestDir {};

TEST_F(IfPath, FilesDirectoriesAndMissingPaths) {
  // The temporary streams close their files at the end of each statement, so both files are
  // complete before the checks; the second has zero length.
  std::ofstream(Path("file")) << "x";
  std::ofstream(Path("empty"));
  std::filesystem::create_directory(Path("dir"));
  std::filesystem::create_symlink(Path("file"), Path("link-to-file"));
  std::filesystem::create_symlink(Path("dir"), Path("link-to-dir"));
  // A symlink can be created without its target, so this one leads nowhere. Links count as what
  // they point to, which is why only link-to-file is expected to be true.
  std::filesystem::create_symlink(Path("nowhere"), Path("dangling"));

  struct Case {
    std::string strPath;
    bool fExpected;
  };
  const Case cases[] = {
      {Path("file"), true},          {Path("empty"), true},
      {Path("dir"), false},          {Path("dir") + "/", false},
      {Path("missing"), false},      {Path("missing/file"), false},
      {Path("file/below"), false},   {Path("link-to-file"), true},
      {Path("link-to-dir"), false},  {Path("dangling"), false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExistingFile(c.strPath.c_str()), c.fExpected) << c.strPath;
  EXPECT_FALSE(IsExistingFile(nullptr));
}

TEST_F(IfPath, RelativePaths) {
  std::ofstream(Path("here")) << "x";
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  // The results are kept and checked only after the old directory is restored: the working
  // directory belongs to the whole process, and dir_ should not remain current for later tests.
  const bool fFile = IsExistingFile("here");
  const bool fDot = IsExistingFile(".");
  const bool fMissing = IsExistingFile("not-here");
  std::filesystem::current_path(old);
  EXPECT_TRUE(fFile);
  EXPECT_FALSE(fDot);
  EXPECT_FALSE(fMissing);
}

}  // namespace
