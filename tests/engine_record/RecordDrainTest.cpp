// Run's drain of the ring buffer gives up when the writer takes nothing for
// 5.1 s. Real time: labelled slow.
#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "Record.h"
#include "RecordFixture.h"

namespace {

TEST_F(RecordTest, DrainGivesUpWhenTheWriterTakesNothing) {
  CRecord rec(opt, Path("stuck.wav").c_str(), YM_OPEN_CREATE, 0, 0, 200, 2, 1);
  std::string strData(50000, 's');
  rec.ringBuffer.Write(strData.data(), static_cast<ULONG>(strData.size()), SEM_INDEFINITE_WAIT);
  rec.tidBuffer = 1;  // a writer that is there but never reads (no file was opened)
  double dStart = MonotonicMicros() / 1e6;
  rec.DrainRing();
  double dElapsed = MonotonicMicros() / 1e6 - dStart;
  EXPECT_GE(dElapsed, 5.0);
  EXPECT_LT(dElapsed, 6.0);
  EXPECT_EQ(rec.ringBuffer.ulFill, 50000u);
  rec.tidBuffer = 0;
}

}  // namespace
