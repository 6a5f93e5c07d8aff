// The audio source names, the priority of the main thread and the initial
// run options.
#include <gtest/gtest.h>

#include "AudioSource.h"
#include "Entry.h"
#include "os2cp.h"

namespace {

// Checks the lookup of audio source names, the setting of a source from an option value, the main
// thread's priority and the defaults of CRunOptions. The first three run through tables of cases,
// and failures print the case. The priority test changes the priority of the very thread that runs
// the tests, and each round ends with SetMainPriority. The name table shows that case is ignored
// ("MIC" is 8) and that 0 means no match, also for a mere part such as "lin" or a longer word such
// as "line2".
TEST(AudioSource, ConnectorNumbers) {
  const struct {
    const char* pszName;
    ULONG ulNumber;
  } aCases[] = {
      {"midi_stream", 1}, {"cd", 2},         {"wave_stream", 3},  {"amp_stream", 4},
      {"xa_stream", 5},   {"headphones", 6}, {"speakers", 7},     {"MIC", 8},
      {"Line", 9},        {"line_out", 10},  {"video_in", 11},    {"video_out", 12},
      {"phone_set", 13},  {"phone_line", 14}, {"audio_in", 15},   {"audio_out", 16},
      {"universal", 17},  {"internal_audio", 18}, {"midi_in", 19}, {"midi_out", 20},
      {"null", 21},       {"lin", 0},        {"line2", 0},        {"", 0},
  };
  for (const auto& c : aCases) EXPECT_EQ(ConnectorNumber(c.pszName), c.ulNumber) << c.pszName;
}

// A name stores the plain connector number, while digits store the number with the top bit set:
// "LINE" gives 9, but "9" gives 0x80000009. Reading stops at the first character that is no digit,
// so "15x" is 15, or 0x8000000F. An unknown name, an empty string and null leave the old value.
TEST(AudioSource, SetFromValue) {
  const struct {
    const char* pszValue;
    ULONG ulAfter;
  } aCases[] = {
      {"LINE", 9}, {"9", 0x80000009u}, {"0", 0x80000000u}, {"007", 0x80000007u},
      {"15x", 0x8000000Fu}, {"nothing", 7}, {"", 7}, {nullptr, 7},
  };
  for (const auto& c : aCases) {
    // Set anew for each case, so that an untouched value shows as 7. Even "007" differs from it,
    // by the top bit.
    ULONG ulSource = 7;
    SetAudioSource(c.pszValue, &ulSource);
    EXPECT_EQ(ulSource, c.ulAfter) << (c.pszValue ? c.pszValue : "(null)");
  }
}

// EXPECT is used because the fatal ASSERT macros return without a value and so do not compile in a
// function that returns one.
ULONG CurrentPriority() {
  PTIB ptib = nullptr;
  EXPECT_EQ(DosGetInfoBlocks(&ptib, nullptr), NO_ERROR);
  return ptib->tib_ptib2->tib2_ulpri;
}

// The main thread only waits and draws: it leaves whatever class it ran at
// (a parent at real-time priority, a timed start's raise) for regular 0.
TEST(MainPriority, IsRegularWhateverItRanAt) {
  const struct {
    ULONG ulClass;
    LONG lDelta;
  } aCases[] = {{PRTYC_TIMECRITICAL, 28}, {PRTYC_TIMECRITICAL, 31}, {PRTYC_FOREGROUNDSERVER, 5},
                {PRTYC_IDLETIME, 0}};
  for (const auto& c : aCases) {
    ASSERT_EQ(DosSetPriority(PRTYS_THREAD, c.ulClass, c.lDelta, 0), NO_ERROR);
    SetMainPriority();
    // The class stands in the second byte and the level within the class in the lowest, so this
    // one comparison also demands that the level is back at 0.
    EXPECT_EQ(CurrentPriority(), PRTYC_REGULAR << 8) << c.ulClass << " " << c.lDelta;
  }
}

TEST(RunOptions, InitialValues) {
  const CRunOptions opt;
  EXPECT_EQ(opt.ulNewNameMode, 0u);
  EXPECT_EQ(opt.ulPlayBufferCount, 4u);
  EXPECT_EQ(opt.fYellowBar, 1u);
  EXPECT_EQ(opt.fRedBar, 1u);
  EXPECT_EQ(opt.ulYellowLevel, 85u);
  EXPECT_EQ(opt.fEndAfterTrail, 0u);
  // This is 2,147,483,647 bytes, the largest signed 32 bit number.
  EXPECT_EQ(opt.ullMaxFileSize, 0x7FFFFFFFull);
  EXPECT_FALSE(opt.LowPriority());
}

}  // namespace
