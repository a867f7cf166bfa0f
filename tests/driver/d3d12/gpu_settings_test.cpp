/*
 * Checks what the hardware layer derives from a chip's family and revision. One test covers small
 * helper functions, the next follows the packet format from the chip configuration into the words
 * that a packet writer emits, and the last compares the settings for each chip with a table of
 * workarounds.
 */
#include <gtest/gtest.h>

#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/device/hwl_device.h"
#include "driver/pm4/packet_writer.h"
#include "interface/adapter_info.h"

namespace qor {
namespace {

// The workarounds that each family and revision turns on, as a list of the settings that differ from their defaults.
struct Workarounds {
  ChipFamily family;
  u32 revision;
  // The rows of the table fill these fields by position, so a new flag must be added in the same
  // column of every row. Neighbouring flags are all bool, and a swap of two would still compile.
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
  // The 5 written above is gone after this call: the words come back as zeros even when the block
  // shrinks, so callers cannot count on their old contents. A null pointer starts a new block, and
  // a size of 0 ends it and returns null.
  words = ReallocateWords(words, 2);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words[0] | words[1], 0u);
  EXPECT_EQ(ReallocateWords(words, 0), nullptr);
}

// The copy engine's newer packets, a padding packet and the index of a register come with the newer packet set, so
// that a chip that the table does not list, which has neither set, writes the older forms.
TEST(HwlZuDevice, TheCopyEnginesNewerPacketsComeWithTheNewerPacketSet) {
  using enum ChipFamily;
  struct Case {
    ChipId chip;
    bool oldPacketSet, lacksNewPacketSet, writeBackCache;
  };
  constexpr Case kCases[] = {
      {{F110, 0}, true, true, false},
      {{F120, 0}, false, false, false},
      {{F130, 0}, false, false, true},
      {{F120, 60}, false, true, false},
  };
  const HwlZuGpuInfo gpu;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.chip.family) << " revision " << c.chip.revision);
    const pm4::PacketFormat format = PacketFormatOf(gpu, ChipConfigOf(c.chip));
    EXPECT_EQ(format.oldPacketSet, c.oldPacketSet);
    EXPECT_EQ(format.lacksNewPacketSet, c.lacksNewPacketSet);
    EXPECT_EQ(format.writeBackCache, c.writeBackCache);

    std::array<u32, 5> words{};
    // Five words hold exactly the two of padding and the three of the register write. With the
    // newer set the padding is one packet of two words, a header and a zero; without it, two
    // fillers of one word each. The register index 1 goes into bit 28 of the register word, and is
    // dropped where the set is lacking.
    pm4::PacketWriter out(format, words);
    out.Nop(2);
    out.SetContextReg(pm4::ContextReg::RestartIndex, 7, 1);
    constexpr u32 kFiller = 0x80000000, kNop = 0xC0001000, kIndexOne = 1u << 28;
    const u32 reg = ToUnderlying(pm4::ContextReg::RestartIndex) | (c.lacksNewPacketSet ? 0 : kIndexOne);
    EXPECT_EQ(words, (c.lacksNewPacketSet ? std::array<u32, 5>{kFiller, kFiller, 0xC0016900, reg, 7}
                                          : std::array<u32, 5>{kNop, 0, 0xC0016900, reg, 7}));
  }
  // Confirms that the last row of the table really is a chip without a configuration of its own,
  // so that row tests the fallback of ChipConfigOf.
  EXPECT_EQ(FindChipConfig({F120, 60}), nullptr);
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
  // Family alone does not settle the result. F130 revisions 10 and 20 differ only in
  // syncAfterStreamOut, and F125 revision 129 lacks the late vertex allocation that revisions 1
  // and 255 have. F135 revision 1 takes several workarounds that revisions 0 and 33 do not.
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
