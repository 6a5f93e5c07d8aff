// A fresh directory below /tmp for one test, removed with its contents.
#pragma once

#include <string>

#include "FreshDir.h"

class TempDir : public FreshDir {
 public:
  TempDir() : FreshDir("cpfiles") {}
};

bool FileExists(const std::string& path);
long long FileSize(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
