// Test helper: a temporary directory for the recorder's files and the
// process-wide settings put back before every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "FreshDir.h"
#include "ProcessSettings.h"

class RecordTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProcessSettings();
    pDir = std::make_unique<FreshDir>("sonilo-unit-rec");
    strDir = pDir->Path();
  }
  void TearDown() override {
    ResetProcessSettings();
    if (!pDir->Remove()) ADD_FAILURE() << "could not remove " << strDir;
  }
  std::string Path(const std::string& strName) const { return strDir + "/" + strName; }

  std::unique_ptr<FreshDir> pDir;
  std::string strDir;
};
