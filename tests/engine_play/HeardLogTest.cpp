// The log of a stream's play buffers maps the frames a device has sounded
// back to the file: forwards, backwards, through silence, across the 2^32
// wrap of the frame count, and past buffers the log no longer holds.
#include <gtest/gtest.h>

#include "HeardLog.h"

namespace {

const ULONG kAlign = 4;

ULONGLONG At(const CHeardLog& log, ULONG ulFrames) {
  _qword qw;
  EXPECT_TRUE(log.FilePos(ulFrames, kAlign, &qw));
  return qw.Ull();
}

TEST(HeardLog, MapsHeardFramesToTheFile) {
  CHeardLog log(8);
  _qword qw;
  EXPECT_FALSE(log.FilePos(0, kAlign, &qw));  // nothing filled yet
  log.Add(400, _qword(1000u), _qword(1400u));  // forwards
  log.Add(400, _qword(1400u), _qword(1000u));  // backwards over it again
  log.Add(400, _qword(1000u), _qword(1000u));  // silence at one place
  log.Add(400, _qword(5000u), _qword(5800u));  // twice the speed after a jump
  const struct {
    ULONG ulFrames;
    ULONGLONG ullWant;
  } cases[] = {
      {0, 1000}, {50, 1200}, {100, 1400}, {150, 1200}, {250, 1000},
      {300, 5000}, {350, 5400}, {399, 5792}, {400, 5800},
  };
  for (const auto& c : cases) EXPECT_EQ(At(log, c.ulFrames), c.ullWant) << c.ulFrames;
  log.Restart();
  EXPECT_FALSE(log.FilePos(0, kAlign, &qw));
}

TEST(HeardLog, KeepsTheNewestBuffersAndFollowsTheWrap) {
  CHeardLog log(4);
  // 2^32 + 16 frames of 4 bytes in buffers of 2^30 bytes, the file moving
  // along with them; the log keeps the last four.
  const ULONGLONG ullBuffer = 1ull << 30;
  ULONGLONG ullPos = 0;
  for (int i = 0; i < 17; ++i, ullPos += ullBuffer)
    log.Add(static_cast<ULONG>(ullBuffer), _qword::FromUll(ullPos), _qword::FromUll(ullPos + ullBuffer));
  log.Add(64, _qword::FromUll(ullPos), _qword::FromUll(ullPos + 64));
  const ULONGLONG ullFrames = (ullPos + 64) / kAlign;  // above 2^32
  EXPECT_EQ(At(log, static_cast<ULONG>(ullFrames)), ullPos + 64);
  EXPECT_EQ(At(log, static_cast<ULONG>(ullFrames - 8)), ullPos + 32);
  EXPECT_EQ(At(log, static_cast<ULONG>(ullFrames - 16 - 1000)), ullPos - 4000);
  // Older than the log holds: its oldest buffer's start.
  const ULONGLONG ullOldest = ullFrames - 16 - 3 * (ullBuffer / kAlign);
  EXPECT_EQ(At(log, static_cast<ULONG>(ullOldest)), ullPos - 3 * ullBuffer);
  EXPECT_EQ(At(log, static_cast<ULONG>(ullOldest - 1000)), ullPos - 3 * ullBuffer);
}

// A stream that goes on from an earlier file: the log starts where that
// file's bytes end; while they still sound, the new file stands at its start.
TEST(HeardLog, GoesOnAfterTheBytesOfAnEarlierFile) {
  CHeardLog log(8);
  const ULONGLONG ullBefore = 6000;  // the earlier file, 1500 frames
  log.Restart(ullBefore);
  EXPECT_EQ(log.StreamBytes(), ullBefore);
  log.Add(400, _qword(0u), _qword(400u));
  log.Add(400, _qword(400u), _qword(800u));
  EXPECT_EQ(log.StreamBytes(), ullBefore + 800);
  const struct {
    ULONG ulFrames;
    ULONGLONG ullWant;
  } cases[] = {{0, 0}, {1000, 0}, {1500, 0}, {1550, 200}, {1600, 400}, {1700, 800}};
  for (const auto& c : cases) EXPECT_EQ(At(log, c.ulFrames), c.ullWant) << c.ulFrames;
  log.Restart();  // a seek: a stream of its own from 0
  EXPECT_EQ(log.StreamBytes(), 0u);
  log.Add(400, _qword(4000u), _qword(4400u));
  EXPECT_EQ(At(log, 50), 4200u);
}

}  // namespace
