// A fresh directory for the Rexx procedures of one test, removed with them.
#pragma once

#include <string>

#include "FreshDir.h"

class ProcDir : public FreshDir {
 public:
  ProcDir() : FreshDir("ymrexx") {}
  // Writes a procedure file and returns its full path.
  std::string Write(const std::string& name, const std::string& text) const;
};
