// The speed decomposition of CRecord::ViewSpeed: rounding and limits, the
// integer step and the divisors, the effective speed they give, and the
// speed line.
#include <string>

#include "PlayFixture.h"
#include "os2vio.h"

namespace {

// cb goes in as the room in the buffer and comes back as the number of characters read, so a read
// cut short gives a shorter string and fails the comparison.
std::string ScreenRow(ULONG ulRow, ULONG ulCol, ULONG cch) {
  std::string s(cch, '\0');
  USHORT cb = static_cast<USHORT>(cch);
  VioReadCharStr(&s[0], &cb, static_cast<USHORT>(ulRow), static_cast<USHORT>(ulCol), 0);
  s.resize(cb);
  return s;
}

// Step plus the sum of 1/d over the divisors before the first 0.
double EffectiveSpeed(const CRecord& rec) {
  // For step 0 and divisors 2, 5, 21, 334 this gives 0.5 + 0.2 + 0.047619 + 0.002994 = 0.750613. A
  // full list has no closing 0, so the bound of 4 must be tested before the element is read.
  double d = rec.ulSpeedStep;
  for (int k = 0; k < 4 && rec.aulDiv[k]; k++) d += 1.0 / rec.aulDiv[k];
  return d;
}

struct SpeedCase {
  double dSpeed;
  ULONG ulStep;
  ULONG aulDiv[4];
  double dEffective;
};

// The effective speeds are written to six decimals, so 1/1001 stands as 0.000999.
const SpeedCase kSpeedTable[] = {
    {0.5, 0, {3, 6, 0, 0}, 0.5},
    {0.25, 0, {5, 21, 334, 0}, 0.250613},
    {0.75, 0, {2, 5, 21, 334}, 0.750613},
    {0.9, 0, {2, 3, 15, 0}, 0.9},
    {1.5, 1, {3, 6, 0, 0}, 1.5},
    {2.0, 2, {0, 0, 0, 0}, 2.0},
    {0.001, 0, {1001, 0, 0, 0}, 0.000999},
    // Truncation: 1.001 x 1000 lies just below 1001.
    {1.001, 1, {0, 0, 0, 0}, 1.0},
    {100.0, 100, {0, 0, 0, 0}, 100.0},
};

}  // namespace

class SpeedTableTest : public PlayTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTableTest, StepDivisorsAndEffectiveSpeed) {
  const SpeedCase& c = GetParam();
  CRecord& rec = Player(16, 2);
  rec.ViewSpeed(1, c.dSpeed);
  // The speed kept is the one asked for, not the one the divisors reach: 0.25 stays 0.25 although
  // they add up to 0.250613.
  EXPECT_DOUBLE_EQ(rec.dSpeed, c.dSpeed);
  EXPECT_EQ(rec.ulSpeedStep, c.ulStep);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(rec.aulDiv[k], c.aulDiv[k]) << "divisor " << k;
    // Entries behind the first 0 may hold anything, as EffectiveSpeed stops there too.
    if (c.aulDiv[k] == 0) break;  // the list ends here
  }
  // Half a unit of the sixth decimal, the rounding error of the table's own values.
  EXPECT_NEAR(EffectiveSpeed(rec), c.dEffective, 5e-7);
}

INSTANTIATE_TEST_SUITE_P(Table, SpeedTableTest, ::testing::ValuesIn(kSpeedTable));

class SpeedTest : public PlayTest {};

TEST_F(SpeedTest, RoundsToThreeDecimalsAndLimits) {
  CRecord& rec = Player(16, 2);
  struct { double dIn, dOut; } cases[] = {
      {0.5004, 0.5}, {0.5006, 0.501}, {150.0, 100.0}, {100.0004, 100.0},
      {0.0004, 0.0}, {-3.0, 0.0},     {0.0016, 0.002},
  };
  for (const auto& c : cases) {
    rec.ViewSpeed(1, c.dIn);
    EXPECT_DOUBLE_EQ(rec.dSpeed, c.dOut) << c.dIn;
  }
}

TEST_F(SpeedTest, SilenceAndSpeedOneKeepTheDivisors) {
  CRecord& rec = Player(16, 2);
  rec.ViewSpeed(1, 0.5);
  // The call with 0.5 has left 3 and 6 in the list; neither speed 0 nor speed 1 may overwrite
  // them.
  rec.ViewSpeed(1, 0.0);
  EXPECT_EQ(rec.dSpeed, 0.0);
  EXPECT_EQ(rec.ulSpeedStep, 0u);
  EXPECT_EQ(rec.aulDiv[0], 3u);
  EXPECT_EQ(rec.aulDiv[1], 6u);
  rec.ViewSpeed(0, 1.0);
  EXPECT_EQ(rec.ulSpeedStep, 1u);
  EXPECT_EQ(rec.fReal, 0u);
  EXPECT_EQ(rec.aulDiv[0], 3u);
  EXPECT_EQ(rec.aulDiv[1], 6u);
}

TEST_F(SpeedTest, FiveStepsUpShowOnePointZeroZeroFive) {
  CRecord& rec = Player(16, 2);
  rec.taSpeed = TextArea{2, 57, 1, 21};
  rec.ViewSpeed(1, 1.0);
  EXPECT_EQ(ScreenRow(2, 57, 21), "x1.000 real          ");
  // Each step starts from the rounded speed that the last call stored.
  for (int i = 0; i < 5; i++) rec.ViewSpeed(rec.fReal, rec.dSpeed + 0.001);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 1.005);
  EXPECT_EQ(ScreenRow(2, 57, 21), "x1.005 real          ");
  rec.ViewSpeed(rec.fReal, 1.0);
  EXPECT_EQ(ScreenRow(2, 57, 21), "x1.000 real          ");
}

TEST_F(SpeedTest, SpeedLineShowsModeAndDirection) {
  CRecord& rec = Player(16, 2);
  rec.taSpeed = TextArea{3, 57, 1, 21};
  rec.fBackward = 1;
  rec.ViewSpeed(0, 0.25);
  EXPECT_EQ(ScreenRow(3, 57, 21), "x0.250 block backward");
  rec.fBackward = 0;
  rec.ViewSpeed(1, 12.5);
  // The text before it filled all 21 columns, so the trailing blanks show that the rest of
  // "backward" is wiped.
  EXPECT_EQ(ScreenRow(3, 57, 21), "x12.500 real         ");
}

TEST_F(SpeedTest, OscillatorSwitchShowsTheDivisors) {
  CRecord& plain = Player(16, 2);
  plain.taMessage = TextArea{4, 1, 1, 40};
  plain.ViewSpeed(1, 0.25);
  // Both halves use row 4, so the absence is checked before the divisors are drawn there.
  EXPECT_EQ(ScreenRow(4, 1, 20).find("ulDiv0-3"), std::string::npos);
  opt_.fOsz = 1;
  CRecord& rec = Player(16, 2);
  rec.taMessage = TextArea{4, 1, 1, 40};
  // 0.75 uses all four divisors, so the line shows a list without a closing 0.
  rec.ViewSpeed(1, 0.75);
  EXPECT_EQ(ScreenRow(4, 1, 24), "ulDiv0-3 2 5 21 334     ");
}
