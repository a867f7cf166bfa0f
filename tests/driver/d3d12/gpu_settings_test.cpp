#include <gtest/gtest.h>

#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/device/hwl_device.h"
#include "interface/adapter_info.h"

namespace qor {
namespace {

// The workarounds that each family and revision turns on, as a list of the settings that differ from their defaults.
struct Workarounds {
  ChipFamily family;
  u32 revision;
  bool resendIndexType, flushBetweenDraws, switchOnEndOfPacket, storeCoalesceWorkaround, scalarRangeCheckWorkaround,
      fixedScalarRegisterCount, syncAfterStreamOut, lateVertexAllocation, countSecondUnitMasks;
  u32 depthTargetWorkaround;
};

TEST(HwlZuDevice, SmallOperationsAnswerAsTheySay) {
  static_assert(PassThroughA(0x123456789) == 0x123456789 && PassThroughB(7) == 7);
  static_assert(AddressPlusFour(0x1000) == 0x1004);
  u32* words = ReallocateWords(nullptr, 3);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[0] | words[1] | words[2], 0u);
  words[1] = 5;
  words = ReallocateWords(words, 2);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[0] | words[1], 0u);
  EXPECT_EQ(ReallocateWords(words, 0), nullptr);
}

TEST(GpuSettings, EachFamilyAndRevisionTakesItsWorkarounds) {
  using enum ChipFamily;
  constexpr Workarounds kCases[] = {
      {F110, 0, false, false, false, false, false, false, false, false, false, 0},
      {F120, 10, true, false, false, false, false, false, false, true, false, 0},
      {F120, 20, true, false, false, true, false, false, false, true, false, 0},
      {F120, 40, true, true, true, false, false, false, false, true, false, 0},
      {F120, 60, true, false, false, false, false, false, false, true, false, 0},
      {F125, 1, true, false, false, true, false, false, false, true, false, 0},
      {F125, 129, true, false, false, true, false, false, false, false, false, 0},
      {F125, 255, true, false, false, true, false, false, false, true, false, 0},
      {F130, 10, true, false, false, false, true, true, false, true, false, 1},
      {F130, 20, true, false, false, false, true, true, true, true, false, 1},
      {F130, 40, true, false, false, false, true, false, false, true, false, 0},
      {F130, 60, true, false, true, false, true, false, true, true, false, 0},
      {F135, 0, false, false, false, false, false, false, false, true, false, 0},
      {F135, 1, true, false, false, false, true, true, false, true, true, 0},
      {F135, 33, false, false, false, false, false, false, false, true, false, 0},
  };
  for (const Workarounds& expected : kCases) {
    const HwlZuSettings settings = HwlZuSettings::ForChip({expected.family, expected.revision});
    SCOPED_TRACE(testing::Message() << ToUnderlying(expected.family) << " revision " << expected.revision);
    EXPECT_EQ(settings.resendIndexType, expected.resendIndexType);
    EXPECT_EQ(settings.flushBetweenDraws, expected.flushBetweenDraws);
    EXPECT_EQ(settings.switchOnEndOfPacket, expected.switchOnEndOfPacket);
    EXPECT_EQ(settings.storeCoalesceWorkaround, expected.storeCoalesceWorkaround);
    EXPECT_EQ(settings.scalarRangeCheckWorkaround, expected.scalarRangeCheckWorkaround);
    EXPECT_EQ(settings.fixedScalarRegisterCount, expected.fixedScalarRegisterCount);
    EXPECT_EQ(settings.syncAfterStreamOut, expected.syncAfterStreamOut);
    EXPECT_EQ(settings.lateVertexAllocation, expected.lateVertexAllocation);
    EXPECT_EQ(settings.countSecondUnitMasks, expected.countSecondUnitMasks);
    EXPECT_EQ(settings.depthTargetWorkaround, expected.depthTargetWorkaround);
  }
}

}  // namespace
}  // namespace qor
