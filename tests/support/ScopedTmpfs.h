// A small tmpfs mounted for the length of a test, for disk-full cases.
// Mounting needs root; Mount says why when it cannot.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ScopedTmpfs {
 public:
  ScopedTmpfs() = default;
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
  ~ScopedTmpfs() { Unmount(); }

  // Creates the directory and mounts a tmpfs of the given size on it
  // ("size=1m"); false with the reason when that is not possible here.
  bool Mount(const std::string& dir, const char* pszOptions, std::string* pWhy) {
    if (::geteuid() != 0) {
      *pWhy = "mounting a tmpfs needs root";
      return false;
    }
    std::filesystem::create_directories(dir);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, pszOptions) != 0) {
      *pWhy = "the system refused to mount a tmpfs";
      return false;
    }
    dir_ = dir;
    return true;
  }

  // Unmounts; true when nothing is left mounted.
  bool Unmount() {
    if (dir_.empty()) return true;
    const bool fDone = ::umount2(dir_.c_str(), 0) == 0;
    if (fDone) dir_.clear();
    return fDone;
  }

  bool Mounted() const { return !dir_.empty(); }

 private:
  std::string dir_;
};
