// Which workarounds each chip gets, and what they do.
#include "driver/hwl/variants/variant_words.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

TEST(Variants, WordsFollowTheRevision) {
  const struct {
    u32 family, revision;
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
    const auto compute = c.family == 110  ? ComputeVariantCWords
                         : c.family < 130 ? ComputeVariantAWords
                                          : ComputeVariantBWords;
    const VariantWords words = compute(ChipFamily(c.family), c.revision);
    EXPECT_EQ((std::array{words.shader.Bits(), words.metadata.Bits(), words.surface.Bits(), words.draw.Bits()}),
              c.words)
        << c.family << ':' << c.revision;
  }
}

TEST(Variants, TheCompilerHearsOfItsWorkarounds) {
  const auto optionsOf = [](ChipFamily family, u32 revision) {
    std::array<u32, 6> options{};
    ApplyVariantCompileFlags(family, revision, options);
    return std::pair(options[2], options[3]);
  };
  EXPECT_EQ(optionsOf(ChipFamily::F110, 1), std::pair(0x09A00000u, 0x100u));
  EXPECT_EQ(optionsOf(ChipFamily::F110, 65), std::pair(0x08200000u, 0x100u));
  EXPECT_EQ(optionsOf(ChipFamily::F120, 20), std::pair(0u, 0x180u));
  EXPECT_EQ(optionsOf(ChipFamily::F130, 20), std::pair(0u, 0u));
}

TEST(Variants, SettingsReplaceTheWordsOrTheWholeVariant) {
  HwlDriver driver;
  const auto create = [&]() -> HwlDevice& {
    driver.DestroyDevice();
    EXPECT_EQ(driver.CreateDevice(), HResult::Ok);
    return driver.Hwl();
  };
  EXPECT_EQ(create().AdjustHullLdsSize(22 | 3 << 14, 8), 1024u);
  EXPECT_EQ(driver.Hwl().AdjustHullLdsSize(16 | 4 << 14, 8), 8u);
  EXPECT_EQ(driver.Hwl().NullBuffer(), nullptr);
  driver.Settings().variantWord0Override = 0x400;
  EXPECT_NE(create().NullBuffer(), nullptr);
  EXPECT_TRUE(driver.Hwl().CounterOffsetsCountQwords());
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

  for (bool hasMetadata : {false, true, true, false, false}) driver.Hwl().SyncOnMetadataChange(hasMetadata);
  EXPECT_EQ(std::ranges::count(driver.Submit().packets, Packet{0x43, {0x84004000, ~0u, 0, 10}}), 1);
}

}  // namespace
}  // namespace qor
