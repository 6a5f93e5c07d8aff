// A fresh, private directory below the temporary folder, removed with all it
// holds when the object goes. Creation failing throws: a test never falls
// back to a shared folder that its cleanup would then remove.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class FreshDir {
 public:
  // The directory's name starts with strPrefix and a dash.
  explicit FreshDir(const std::string& strPrefix) {
    std::string strTemplate =
        (std::filesystem::temp_directory_path() / (strPrefix + "-XXXXXX")).string();
    std::vector<char> v(strTemplate.begin(), strTemplate.end());
    v.push_back('\0');
    if (!mkdtemp(v.data())) throw std::runtime_error("cannot create a directory " + strTemplate);
    strPath_ = v.data();
  }
  ~FreshDir() { Remove(); }
  // Removes the directory now (links inside are removed, never what they
  // point to); false, with a line on stderr, when that fails.
  bool Remove() {
    if (strPath_.empty()) return true;
    std::error_code ec;
    std::filesystem::remove_all(strPath_, ec);
    if (ec) {
      std::fprintf(stderr, "could not remove %s: %s\n", strPath_.c_str(), ec.message().c_str());
      return false;
    }
    strPath_.clear();
    return true;
  }
  FreshDir(const FreshDir&) = delete;
  FreshDir& operator=(const FreshDir&) = delete;

  const std::string& Path() const { return strPath_; }
  std::string File(const std::string& strName) const { return strPath_ + "/" + strName; }

 private:
  std::string strPath_;
};
