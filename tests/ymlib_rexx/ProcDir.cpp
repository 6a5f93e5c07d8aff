#include "ProcDir.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

ProcDir::ProcDir() {
  char sz[] = "/tmp/ymrexx-XXXXXX";
  if (!mkdtemp(sz)) throw std::runtime_error("mkdtemp failed");
  path_ = sz;
}

ProcDir::~ProcDir() {
  nftw(
      path_.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

std::string ProcDir::Write(const std::string& name, const std::string& text) const {
  const std::string path = path_ + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
