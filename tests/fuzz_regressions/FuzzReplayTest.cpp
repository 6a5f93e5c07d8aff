// Replays the inputs that the fuzzers found (each the input of a fault that
// is fixed now) and the seed corpora through the fuzz targets' entry points,
// which check the properties of the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzEntries.h"

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* pszName;
  int (*pfnEntry)(const uint8_t*, size_t);
};

void PrintTo(const Target& t, std::ostream* pos) { *pos << t.pszName; }

const Target aTargets[] = {
    {"arg", FuzzArg},
    {"number", FuzzNumber},
    {"input", FuzzInput},
    {"wav", FuzzWav},
};

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string Content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs every file of dir through the target; returns the number of files.
size_t Replay(const Target& t, const fs::path& dir) {
  const std::vector<fs::path> files = FilesIn(dir);
  for (const fs::path& file : files) {
    const std::string str = Content(file);
    try {
      EXPECT_EQ(t.pfnEntry(reinterpret_cast<const uint8_t*>(str.data()), str.size()), 0)
          << file;
    } catch (const std::exception& e) {
      ADD_FAILURE() << file << ": " << e.what();
    }
  }
  return files.size();
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, CrashInputs) {
  if (Replay(GetParam(), fs::path(FUZZ_REGRESSIONS_DIR) / GetParam().pszName) == 0)
    GTEST_SKIP() << "the fuzzer found no crash of this target";
}

TEST_P(FuzzReplay, Seeds) {
  // The seed corpora are committed: an empty one means a broken checkout.
  EXPECT_GT(Replay(GetParam(), fs::path(FUZZ_CORPUS_DIR) / GetParam().pszName), 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(aTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
