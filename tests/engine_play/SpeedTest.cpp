// The speed decomposition of CRecord::ViewSpeed: rounding and limits, the
// integer step and the divisors, the effective speed they give, and the
// speed line's numbers in the snapshot.
#include <string>

#include "PlayFixture.h"

namespace {

// Step plus the sum of 1/d over the divisors before the first 0.
double EffectiveSpeed(const CRecord& rec) {
  // The step counts as whole frames and each divisor d adds 1/d: for 0.75 the list 2, 5, 21, 334
  // gives 1/2 + 1/5 + 1/21 + 1/334 = 0.750613. That list has no closing 0, so the bound of 4 is
  // what ends the loop there.
  double d = rec.ulSpeedStep;
  for (int k = 0; k < 4 && rec.aulDiv[k]; k++) d += 1.0 / rec.aulDiv[k];
  return d;
}

struct SpeedCase {
  double dSpeed;
  ULONG ulStep;
  ULONG aulDiv[4];
  // What the step and divisors really add up to, which can differ from dSpeed: 0.25 comes out as
  // 1/5 + 1/21 + 1/334 = 0.250613.
  double dEffective;
};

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
  EXPECT_DOUBLE_EQ(rec.dSpeed, c.dSpeed);
  EXPECT_EQ(rec.ulSpeedStep, c.ulStep);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(rec.aulDiv[k], c.aulDiv[k]) << "divisor " << k;
    // Entries behind the first 0 are not compared, so the zeros that follow it in the table state
    // no requirement.
    if (c.aulDiv[k] == 0) break;  // the list ends here
  }
  // The table gives the effective speeds to six decimals, so the tolerance is half a unit of the
  // last one.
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
  // One player takes all the values in turn, so each result must depend on the new argument alone:
  // 150.0 stops at 100, and -3.0 at 0.
  for (const auto& c : cases) {
    rec.ViewSpeed(1, c.dIn);
    EXPECT_DOUBLE_EQ(rec.dSpeed, c.dOut) << c.dIn;
  }
}

// At speeds 0 and 1 the divisors are left over from the speed before, so they say nothing about
// the current one: after 0.0 here, EffectiveSpeed would still give 1/3 + 1/6 = 0.5.
TEST_F(SpeedTest, SilenceAndSpeedOneKeepTheDivisors) {
  CRecord& rec = Player(16, 2);
  rec.ViewSpeed(1, 0.5);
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

// The speed line's numbers go to the snapshot, rounded as shown.
TEST_F(SpeedTest, FiveStepsUpShowOnePointZeroZeroFive) {
  CRecord& rec = Player(16, 2);
  rec.ViewSpeed(1, 1.0);
  EXPECT_DOUBLE_EQ(rec.TakeSnapshot().dSpeed, 1.0);
  // Each step starts from the stored, already rounded speed, so the error of adding 0.001 in
  // binary does not build up over the five calls.
  for (int i = 0; i < 5; i++) rec.ViewSpeed(rec.fReal, rec.dSpeed + 0.001);
  EXPECT_DOUBLE_EQ(rec.dSpeed, 1.005);
  EXPECT_DOUBLE_EQ(rec.TakeSnapshot().dSpeed, 1.005);
  EXPECT_EQ(rec.TakeSnapshot().ulSpeedMode, 1u);
  rec.ViewSpeed(rec.fReal, 1.0);
  EXPECT_DOUBLE_EQ(rec.TakeSnapshot().dSpeed, 1.0);
}

TEST_F(SpeedTest, SpeedLineShowsModeAndDirection) {
  CRecord& rec = Player(16, 2);
  rec.fBackward = 1;
  rec.ViewSpeed(0, 0.25);
  RecordSnapshot snap = rec.TakeSnapshot();
  EXPECT_DOUBLE_EQ(snap.dSpeed, 0.25);
  EXPECT_EQ(snap.ulSpeedMode, 0u);  // block
  EXPECT_EQ(snap.fBackward, 1u);
  rec.fBackward = 0;
  rec.ViewSpeed(1, 12.5);
  // The snapshot is held by value, so it has to be taken again to show the new direction and
  // speed.
  snap = rec.TakeSnapshot();
  EXPECT_DOUBLE_EQ(snap.dSpeed, 12.5);
  EXPECT_EQ(snap.ulSpeedMode, 1u);  // real
  EXPECT_EQ(snap.fBackward, 0u);
}

TEST_F(SpeedTest, OscillatorSwitchShowsTheDivisors) {
  CRecord& plain = Player(16, 2);
  plain.ViewSpeed(1, 0.25);
  // Speed 0.25 has 5 as its first divisor, so a 0 here shows that the snapshot does not simply
  // mirror rec.aulDiv.
  EXPECT_EQ(plain.TakeSnapshot().aulDiv[0], 0u);  // no message of divisors stored
  opt_.fOsz = 1;
  CRecord& rec = Player(16, 2);
  // Speed 0.75 uses all four divisors, so every slot of the snapshot is checked against a value
  // other than 0.
  rec.ViewSpeed(1, 0.75);
  const RecordSnapshot snap = rec.TakeSnapshot();
  EXPECT_EQ(snap.message, PanelMessage::Divisors);
  const ULONG aulWant[4] = {2, 5, 21, 334};
  for (ULONG k = 0; k < 4; k++) EXPECT_EQ(snap.aulDiv[k], aulWant[k]) << k;
}
