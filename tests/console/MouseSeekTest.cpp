// Cell under the pointer and seek target of a click on the progress row
// (part cell of the window's 77 parts).
#include <gtest/gtest.h>

#include "MouseSeek.h"
#include "WindowPart.h"

namespace {

TEST(MouseCell, InsideAndOutsideThePanel) {
  ULONG ulCell = 99;
  EXPECT_TRUE(MouseCell(10, 10, &ulCell));  // left border
  EXPECT_EQ(ulCell, 0u);
  EXPECT_TRUE(MouseCell(11, 10, &ulCell));
  EXPECT_EQ(ulCell, 0u);
  EXPECT_TRUE(MouseCell(50, 10, &ulCell));
  EXPECT_EQ(ulCell, 39u);
  EXPECT_TRUE(MouseCell(89, 10, &ulCell));  // right border
  EXPECT_EQ(ulCell, 78u);
  ulCell = 99;
  EXPECT_FALSE(MouseCell(90, 10, &ulCell));
  EXPECT_FALSE(MouseCell(9, 10, &ulCell));
  EXPECT_FALSE(MouseCell(-1, 0, &ulCell));
  EXPECT_EQ(ulCell, 99u);
}

TEST(WindowPartPosition, Cells) {
  // 77 * 1000 frames of 4 bytes after a start of 44.
  const _qword qwStart = 44u, qwEnd = 44u + 77u * 1000u * 4u;
  EXPECT_EQ(WindowPartPosition(0, 77, qwStart, qwEnd, 4).Ull(), 44u);
  EXPECT_EQ(WindowPartPosition(1, 77, qwStart, qwEnd, 4).Ull(), 44u + 4000u);
  EXPECT_EQ(WindowPartPosition(38, 77, qwStart, qwEnd, 4).Ull(), 44u + 38u * 4000u);
  EXPECT_EQ(WindowPartPosition(77, 77, qwStart, qwEnd, 4), qwEnd);
  EXPECT_EQ(WindowPartPosition(78, 77, qwStart, qwEnd, 4).Ull(), qwEnd.Ull() + 4000u);
}

TEST(WindowPartPosition, StepsAreWholeFrames) {
  // 1000 frames of 6 bytes: 12 frames a step (1000 div 77).
  EXPECT_EQ(WindowPartPosition(1, 77, 0u, 6000u, 6).Ull(), 72u);
  EXPECT_EQ(WindowPartPosition(77, 77, 0u, 6000u, 6).Ull(), 77u * 72u);
  EXPECT_EQ(WindowPartPosition(10, 77, 0u, 6000u, 6).Ull() % 6, 0u);
}

TEST(WindowPartPosition, DegenerateRanges) {
  EXPECT_EQ(WindowPartPosition(40, 77, 100u, 100u, 4).Ull(), 100u);
  EXPECT_EQ(WindowPartPosition(40, 77, 100u, 50u, 4).Ull(), 100u);
  EXPECT_EQ(WindowPartPosition(40, 77, 100u, 5000u, 0).Ull(), 100u);
  // Fewer frames than steps: every cell is the start.
  EXPECT_EQ(WindowPartPosition(77, 77, 0u, 76u * 4u, 4).Ull(), 0u);
  EXPECT_EQ(WindowPartPosition(40, 0, 100u, 5000u, 4).Ull(), 100u);  // no parts
}

}  // namespace
