// CopyToRing: every length and alignment around the streaming path's
// boundaries arrives byte for byte, and nothing beside the target changes.
#include <gtest/gtest.h>

#include <vector>

#include "RingCopy.h"

namespace {

struct CopyCase {
  ULONG cb;
  ULONG ulTargetOffset;
  ULONG ulSourceOffset;
};

class RingCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(RingCopy, CopiesExactlyTheBytes) {
  const CopyCase& c = GetParam();
  const ULONG cbGuard = 80;
  std::vector<BYTE> source(c.cb + c.ulSourceOffset + 16);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<BYTE>(i * 131 + 7);
  std::vector<BYTE> target(c.cb + c.ulTargetOffset + 2 * cbGuard, 0xEE);
  BYTE* pbTarget = target.data() + cbGuard + c.ulTargetOffset;
  CopyToRing(pbTarget, source.data() + c.ulSourceOffset, c.cb);
  for (ULONG i = 0; i < c.cb; ++i)
    ASSERT_EQ(pbTarget[i], source[c.ulSourceOffset + i]) << "byte " << i;
  for (BYTE* pb = target.data(); pb < pbTarget; ++pb) ASSERT_EQ(*pb, 0xEE) << "before the target";
  for (BYTE* pb = pbTarget + c.cb; pb < target.data() + target.size(); ++pb)
    ASSERT_EQ(*pb, 0xEE) << "after the target";
}

std::vector<CopyCase> Cases() {
  std::vector<CopyCase> v;
  // Around the streaming threshold (1024), a line (64) and the 16-byte
  // alignment of the target; a mixer buffer of 50 ms of CD audio (8820).
  for (ULONG cb : {0u, 1u, 63u, 64u, 1023u, 1024u, 1025u, 1087u, 1088u, 1100u, 4096u, 8820u})
    for (ULONG ulTarget : {0u, 1u, 8u, 15u})
      for (ULONG ulSource : {0u, 3u}) v.push_back({cb, ulTarget, ulSource});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RingCopy, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                           return "cb" + std::to_string(info.param.cb) + "_to" +
                                  std::to_string(info.param.ulTargetOffset) + "_from" +
                                  std::to_string(info.param.ulSourceOffset);
                         });

}  // namespace
