// A fresh directory for the Rexx procedures of one test, removed with them.
#pragma once

#include <string>

class ProcDir {
 public:
  ProcDir();
  ~ProcDir();
  ProcDir(const ProcDir&) = delete;
  ProcDir& operator=(const ProcDir&) = delete;
  const std::string& Path() const { return path_; }
  // Writes a procedure file and returns its full path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};
