// Test helper: a temporary directory for the recorder's files and the
// process-wide settings put back before every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ProcessSettings.h"

class RecordTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProcessSettings();
    char szDir[] = "/tmp/sonilo-unit-rec-XXXXXX";
    strDir = mkdtemp(szDir) ? szDir : "/tmp";
  }
  void TearDown() override {
    ResetProcessSettings();
    std::string strRemove = "rm -rf '" + strDir + "'";
    if (std::system(strRemove.c_str()) != 0) ADD_FAILURE() << "could not remove " << strDir;
  }
  std::string Path(const std::string& strName) const { return strDir + "/" + strName; }

  std::string strDir;
};
