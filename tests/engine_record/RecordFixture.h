// Test helper: a temporary directory for the recorder's files and the run
// options that a test's recorders are built with (their initial values
// unless the test changes them).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "FreshDir.h"
#include "RunOptions.h"

class RecordTest : public testing::Test {
 protected:
  void SetUp() override {
    pDir = std::make_unique<FreshDir>("sonilo-unit-rec");
    strDir = pDir->Path();
  }
  void TearDown() override {
    if (!pDir->Remove()) ADD_FAILURE() << "could not remove " << strDir;
  }
  std::string Path(const std::string& strName) const { return strDir + "/" + strName; }

  CRunOptions opt;
  std::unique_ptr<FreshDir> pDir;
  std::string strDir;
};
