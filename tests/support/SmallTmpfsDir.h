// A test directory with a 1 MiB tmpfs mounted on its "mnt" (mount_); the
// test is skipped where it cannot be mounted.
#pragma once

#include <string>

#include "ScopedTmpfs.h"
#include "TestDir.h"

class SmallTmpfsDir : public TestDir {
 protected:
  void SetUp() override {
    TestDir::SetUp();
    mount_ = Path("mnt");
    std::string why;
    if (!tmpfs_.Mount(mount_, "size=1m", &why)) GTEST_SKIP() << why;
  }
  void TearDown() override {
    EXPECT_TRUE(tmpfs_.Unmount()) << "tmpfs left mounted";
    TestDir::TearDown();
  }
  std::string mount_;
  ScopedTmpfs tmpfs_;
};
