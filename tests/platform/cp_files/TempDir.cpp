/*
 * File helpers for the tests that report a failure through their result, if at all, and throw
 * nothing of their own.
 */
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a dangling link exists too, while FileSize follows links.
  return lstat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  // For a file that cannot be opened nothing is copied, and the result is an empty string, the
  // same as for an empty file.
  ss << f.rdbuf();
  return ss.str();
}
