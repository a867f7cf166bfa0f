// The facts of each served chip, and the words that a GPU's objects derive from them.
#include <gmock/gmock.h>

#include "driver/formats/chip_config.h"
#include "driver/formats/layout/gpu_addressing.h"

namespace qor {
namespace {

TEST(ChipConfig, DerivesItsWordsFromItsRow) {
  const struct {
    ChipFamily family;
    u32 revision;
    std::array<u32, 12> words;
  } kCases[] = {
      {ChipFamily::F120, 45, {508, 176, 102, 256, 16, 64, 4, 4096, 4, 0xC242, 2, 0}},
      {ChipFamily::F110, 65, {64, 0, 102, 256, 16, 64, 4, 4096, 4, 0x2256, 0, 0}},
      {ChipFamily::F120, 25, {256, 56, 102, 256, 16, 64, 4, 4096, 4, 0xC242, 1, 3}},
      {ChipFamily::F130, 25, {508, 128, 102, 256, 16, 64, 4, 4096, 0, 0xC242, 2, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << u32(c.family) << ':' << c.revision);
    const ChipConfig* config = FindChipConfig({c.family, c.revision});
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->DerivedWords(), c.words);
  }
  // The first revisions of family 130 have one memory controller, those after them a count that no row gives.
  EXPECT_EQ(FindChipConfig({ChipFamily::F130, 5})->memoryControllerCount, 1u);
  EXPECT_EQ(FindChipConfig({ChipFamily::F130, 25})->memoryControllerCount, 0u);
}

TEST(ChipConfig, AChipWithoutARowHasNoUnitsAndDerivesNoCaps) {
  for (const ChipId chip : {ChipId{ChipFamily::F130, 50}, ChipId{ChipFamily::F120, 60}, ChipId{ChipFamily::F130, 80},
                            ChipId{ChipFamily::F135, 33}, ChipId{ChipFamily::F135, 64}, ChipId{ChipFamily::F135, 65}}) {
    SCOPED_TRACE(testing::Message() << u32(chip.family) << ':' << chip.revision);
    // The older interfaces have a row for the second revisions of family 135; the Direct3D 12 objects have none.
    if (chip.family != ChipFamily::F135 || chip.revision > 64) {
      EXPECT_EQ(FindChipConfig(chip), nullptr);
    }
    const ChipConfig& config = ChipConfigOf(chip);
    EXPECT_EQ(config.engineCount, 0u);
    EXPECT_TRUE(config.traits.Empty());
    EXPECT_EQ(config.DerivedWords(), (std::array<u32, 12>{0, 0, 102, 256, 16, 64, 4, 4096, 4, 0xC242, 0, 0}));
  }
  EXPECT_EQ(&ChipConfigOf({ChipFamily::F120, 45}), FindChipConfig({ChipFamily::F120, 45}));
}

// The addressing library of a GPU takes its memory configuration, its bank and rank codes and both tables of tile modes
// from the kernel's registers, and is asked for tile indices and extended results, with cube slices padded.
TEST(ChipConfig, TheAddressingLibraryTakesTheKernelsTilingRegisters) {
  ChipRegisters registers{};
  registers.memoryBankConfig = 0b110;
  registers.addressConfig = 0x2211;
  for (u32 i = 0; i < registers.tileModes.size(); ++i) registers.tileModes[i] = 100 + i;
  for (u32 i = 0; i < registers.macroTileModes.size(); ++i) registers.macroTileModes[i] = 200 + i;
  SurfaceAddressingCreateInput input{.flags = AddressingFlag::NoCubeSlicePadding | AddressingFlag::CheckRecordSizes};
  FillTilingConfig(registers, input);
  EXPECT_EQ(input.flags,
            AddressingFlag::CheckRecordSizes | AddressingFlag::UseTileIndex | AddressingFlag::ExtendedSurfaceInfo);
  EXPECT_EQ(std::tuple(input.config.memoryConfig, input.config.bankCountCode, input.config.bankMultiplierCode),
            std::tuple(0x2211u, 2u, 1u));
  EXPECT_EQ(input.config.tileModes.data(), registers.tileModes.data());
  EXPECT_EQ(input.config.tileModes.size(), 32u);
  EXPECT_EQ(input.config.macroModes.data(), registers.macroTileModes.data());
  EXPECT_EQ(input.config.macroModes.size(), 16u);
}

}  // namespace
}  // namespace qor
