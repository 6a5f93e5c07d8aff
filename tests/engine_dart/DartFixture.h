// The fixture of the device wrapper's tests: no trace, an empty command log;
// temporary files removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DartTestSupport.h"
#include "Mem.h"

class DartTest : public testing::Test {
 protected:
  void SetUp() override {
    SetTrace("");
    ProxyClear();
  }
  void TearDown() override {
    SetTrace("");
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  // A temporary file named after the test, removed at its end.
  std::string File(const std::string& suffix) {
    std::string f = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix);
    std::remove(f.c_str());
    files_.push_back(f);
    return f;
  }

 private:
  std::vector<std::string> files_;
};

// 44100 Hz, 16 bit, stereo PCM.
inline void OpenPlay(CDart& d, ULONG cbBuffer, USHORT usIndex = 0) {
  d.Open(1, usIndex, cbBuffer, 16, 44100, MCI_WAVE_FORMAT_PCM, 2, 0);
}
inline void OpenRecord(CDart& d, ULONG cbBuffer, ULONG ulConnector = MCI_LINE_IN_CONNECTOR, USHORT usIndex = 0) {
  d.Open(0, usIndex, cbBuffer, 16, 44100, MCI_WAVE_FORMAT_PCM, 2, ulConnector);
}
