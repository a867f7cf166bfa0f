// Which workarounds each chip gets, and what they do.
#include "driver/hwl/variants/variant_words.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

TEST(Variants, WordsFollowTheRevision) {
  const struct {
    u32 family, revision;
    // Shader, metadata, surface and draw words, in the order of the array compared below.
    std::array<u32, 4> words;
  } kCases[] = {
      {110, 0, {0x30D, 0, 3, 15}},   {110, 1, {0x31F, 0, 3, 15}},   {110, 20, {0x31D, 0, 3, 15}},
      {110, 40, {0x31F, 0, 3, 7}},   {110, 45, {0x30D, 0, 3, 7}},   {110, 65, {0x309, 0, 3, 7}},
      {120, 19, {0x100, 0, 0, 16}},  {120, 20, {0x3E0, 0, 0, 88}},  {120, 39, {0x3C0, 0, 0, 88}},
      {120, 45, {0x500, 0, 0, 176}}, {125, 128, {0x1C0, 0, 0, 80}}, {125, 160, {0x3E0, 0, 0, 16}},
      {125, 161, {0x1E0, 0, 0, 16}}, {130, 10, {0, 12, 0x110, 0}},  {130, 45, {0, 0, 0x10, 0}},
      {130, 60, {0, 0, 0x110, 0}},   {135, 0, {0, 0, 0x10, 0}},     {135, 64, {0, 0, 0x110, 0}},
  };
  for (const auto& c : kCases) {
    // Family 110 must be picked out first, because it too lies below 130; that leaves 120 and 125
    // for the A words, and 130 and 135 for the B words.
    const auto compute = c.family == 110  ? ComputeVariantCWords
                         : c.family < 130 ? ComputeVariantAWords
                                          : ComputeVariantBWords;
    const VariantWords words = compute({ChipFamily(c.family), c.revision});
    EXPECT_EQ((std::array{words.shader.Bits(), words.metadata.Bits(), words.surface.Bits(), words.draw.Bits()}),
              c.words)
        << c.family << ':' << c.revision;
  }
}

TEST(Variants, TheCompilerHearsOfItsWorkarounds) {
  const auto optionsOf = [](ChipFamily family, u32 revision) {
    std::array<u32, 6> options{};
    ApplyVariantCompileFlags({family, revision}, options);
    return std::pair(options[2], options[3]);
  };
  // Between revisions 1 and 65 the shader word loses 0x31F ^ 0x309 = 0x16, and option word 2 loses
  // 0x01800000 with it, while word 3 stays.
  EXPECT_EQ(optionsOf(ChipFamily::F110, 1), std::pair(0x09A00000u, 0x100u));
  EXPECT_EQ(optionsOf(ChipFamily::F110, 65), std::pair(0x08200000u, 0x100u));
  EXPECT_EQ(optionsOf(ChipFamily::F120, 20), std::pair(0u, 0x180u));
  EXPECT_EQ(optionsOf(ChipFamily::F130, 20), std::pair(0u, 0u));
}

TEST(Variants, SettingsReplaceTheWordsOrTheWholeVariant) {
  HwlDriver driver;
  // Each change of settings is tried on a new device; a reference from an earlier call is dead
  // after the next one.
  const auto create = [&]() -> HwlDevice& {
    driver.DestroyDevice();
    EXPECT_EQ(driver.CreateDevice(), HResult::Ok);
    return driver.Hwl();
  };
  EXPECT_EQ(create().AdjustHullLdsSize(22 | 3 << 14, 8), 1024u);
  EXPECT_EQ(driver.Hwl().AdjustHullLdsSize(16 | 4 << 14, 8), 8u);
  EXPECT_EQ(driver.Hwl().NullBuffer(), nullptr);
  // The word alone is enough: it gives this chip a null buffer that it lacked a moment ago.
  driver.Settings().variantWord0Override = 0x400;
  EXPECT_NE(create().NullBuffer(), nullptr);
  EXPECT_TRUE(driver.Hwl().CounterOffsetsCountQwords());
  // The override is still 0x400 here, so the switch is shown to outrank it.
  driver.Settings().deviceVariantsEnable = false;
  EXPECT_FALSE(create().CounterOffsetsCountQwords());
}

TEST(Variants, VariantBKeepsOneThickModeAndSyncsWhenMetadataEnds) {
  HwlDriver driver(*host::FindChipProfile("130:20"));
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  std::vector<u32> remapped;
  for (u32 code = 0; code < 22; ++code) {
    if (auto mode = DriverTileMode(code); driver.Hwl().RemapTileMode(mode)) remapped.push_back(code);
  }
  EXPECT_EQ(remapped, (std::vector<u32>{7, 11, 13, 15, 16, 17}));

  // Only the fourth call falls from true to false; the rise at the second and the two repeats must
  // add no sync. The packet expected covers all memory, with base zero and the largest size.
  for (bool hasMetadata : {false, true, true, false, false}) driver.Hwl().SyncOnMetadataChange(hasMetadata);
  EXPECT_EQ(std::ranges::count(driver.Submit().packets, Packet{0x43, {0x84004000, ~0u, 0, 10}}), 1);
}

TEST(Variants, VariantAWidensSharedMemoryAndRewritesTheLocalStage) {
  // The set packet names registers by their distance from 0x2C00.
  constexpr u32 kLocalResources2 = 0x2D4B - 0x2C00, kLocalLimits = 0x2D47 - 0x2C00, kSetSh = 0x76;
  const struct {
    u32 revision;
    bool early;  // the workarounds of the first revisions, and colour compression
  } kCases[] = {{20, true}, {45, false}};
  for (const auto& [revision, early] : kCases) {
    SCOPED_TRACE(revision);
    host::ChipProfile chip = host::DefaultChipProfile();
    chip.revision = revision;
    HwlDriver driver(chip);
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    HwlDevice& device = driver.Hwl();
    const u32 wave = driver.Settings().waveSize;
    // The field from bit 15 holds 3, and the 5 below it must survive. The field grows to 8 on the
    // early revision only once the second argument passes one wave.
    u32 resources2 = 3 << 15 | 5;
    device.AdjustComputeProgramWord(resources2, wave);
    EXPECT_EQ(resources2, 3u << 15 | 5);
    device.AdjustComputeProgramWord(resources2, wave + 1);
    EXPECT_EQ(resources2, (early ? 8u : 3u) << 15 | 5);
    EXPECT_EQ(device.AdjustGsLdsSize(8), early ? 1024u : 8u);
    EXPECT_EQ(device.SupportsColorCompression(), early);
    EXPECT_EQ(device.CheckDrawLimit({.vertexCount = 3, .primitivesPerGroup = 3}), !early);
    EXPECT_FALSE(device.CheckDrawLimit({.vertexCount = 4, .primitivesPerGroup = 3}));

    // Empties the buffer, so that the packets gathered next are those of the one write below.
    driver.Submit();
    device.WriteLocalProgramWord2(0x77);
    std::vector<Packet> writes;
    for (const Packet& packet : driver.Submit().packets) {
      if (packet.opcode == kSetSh) writes.push_back(packet);
    }
    std::vector<Packet> expected{{kSetSh, {kLocalResources2, 0x77}}};
    // Early revisions write the resource word, then the limits, then the resource word again.
    if (early) {
      expected.push_back({kSetSh, {kLocalLimits, device.InitialState().LocalStageLimits()}});
      expected.push_back(expected.front());
    }
    EXPECT_EQ(writes, expected);
  }
}

TEST(Variants, VariantBClampsAndDropsMetadataOnItsEarlyChips) {
  HwlDriver driver(*host::FindChipProfile("130:20"));
  for (bool overridden : {false, true}) {
    // Zero empties the word, and with it go the clamp from 5 to 2 in mode 4 and the refusal of
    // metadata; mode 3 is left alone in both passes.
    driver.Settings().variantWord1Override = overridden ? 0 : 0x80000000;
    driver.DestroyDevice();
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    HwlDevice& device = driver.Hwl();
    EXPECT_EQ(device.TargetNeedsMetadata(true), overridden);
    EXPECT_TRUE(device.TargetNeedsMetadata(false));
    EXPECT_EQ(device.ClampForMode(5, 4), overridden ? 5u : 2u);
    EXPECT_EQ(device.ClampForMode(5, 3), 5u);
  }
}

TEST(Variants, VariantCLimitsPatchesAndPadsTheMipTail) {
  HwlDriver driver(*host::FindChipProfile("110:0"));
  constexpr u32 kRevision1Word0 = 0x31F;  // with the empty-wave fault
  for (u32 remedy : {0u, 1u}) {
    SCOPED_TRACE(remedy);
    // The chip is revision 0, whose own word is 0x30D; the override adds the bits 0x12 to it.
    driver.Settings().variantWord0Override = kRevision1Word0;
    driver.Settings().emptyWaveRemedy = remedy;
    driver.DestroyDevice();
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    HwlDevice& device = driver.Hwl();
    const u32 wave = driver.Settings().waveSize;

    // Bit 0 is set only under remedy 0, and only while the last argument is false.
    u32 stages = 0;
    device.AdjustStageEnable(stages, true, false);
    EXPECT_EQ(stages, remedy == 0 ? 1u : 0u);
    stages = 0;
    device.AdjustStageEnable(stages, true, true);
    EXPECT_EQ(stages, 0u);

    u32 patches = 100;
    device.AdjustGroupLimit(patches, false, 3, 16);
    // Remedy 1 goes down to one patch; remedy 0 divides the wave by sixteen, so a wave of 64 gives
    // 4.
    EXPECT_EQ(patches, remedy == 1 ? 1u : wave / 16);
    patches = 100;
    device.AdjustGroupLimit(patches, true, 0, 0);
    EXPECT_EQ(patches, std::min(100u, wave));
  }

  GpuAddress address = 0x1000;
  driver.Hwl().AdjustPacketAddressMode(address, nullptr);
  EXPECT_EQ(address, 2u);

  const auto padded = [&](const SubresourcePlace& place, bool lastMacroTiled) {
    // Padding adds the swizzle times 0x100: size 0x10000 with swizzle 3 gives 0x10300, which a
    // paged resource rounds up to its 0x8000 alignment, 0x18000. Mip 1 takes the first mip's
    // swizzle, 5, instead. One mip, two slices or a last mip that is not macro tiled leave the
    // size as it was.
    SurfaceLayoutInfo layout{.surfaceSize = 0x10000, .baseAlignment = 0x8000, .swizzle = 3};
    driver.Hwl().PadSurfaceLayout(place, lastMacroTiled, layout);
    return layout.surfaceSize;
  };
  EXPECT_EQ(padded({.mipCount = 2}, true), 0x10300u);
  EXPECT_EQ(padded({.mipCount = 2, .isPaged = true}, true), 0x18000u);
  EXPECT_EQ(padded({.mip = 1, .mipCount = 2, .firstSwizzle = 5}, true), 0x10500u);
  EXPECT_EQ(padded({.mipCount = 2}, false), 0x10000u);
  EXPECT_EQ(padded({.mipCount = 1}, true), 0x10000u);
  EXPECT_EQ(padded({.mipCount = 2, .sliceCount = 2}, true), 0x10000u);
}

}  // namespace
}  // namespace qor
