// The compiler's option flags as both roads to the compiler ask for them.
#include <gmock/gmock.h>

#include "compiler/api/entry.h"
#include "driver/d3d12/device/gpu_settings.h"
#include "driver/d3d12/pipeline/shader/compile_client.h"
#include "driver/hwl/shader/compile_record.h"
#include "driver/services/settings/compile_config.h"
#include "driver/shader/compile_options.h"

namespace qor {
namespace {

using namespace sc;
using enum SCOptimizationLevel;

TEST(CompileOptions, EveryClientGetsItsLevelAndTheFamilysRules) {
  struct Case {
    ChipFamily family;
    SCOptimizationLevel level;
    bool foldsLdsOffsets;
  };
  // The family decides the two options that go together: F110 gets neither at any level, while
  // F120 and F135 get both. The raw buffer option is set for all of them.
  for (const Case& c : {Case{ChipFamily::F110, O0, false}, Case{ChipFamily::F110, O2, false},
                        Case{ChipFamily::F120, O1, true}, Case{ChipFamily::F135, O2, true}}) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.family) << " O" << ToUnderlying(c.level));
    const SCOptionWords words = MakeCompileOptions({.chip = {c.family}, .level = c.level});
    EXPECT_EQ(SCOptimizationLevelOf(words), c.level);
    EXPECT_TRUE(SCTestOptionBit(words, SCOption_TAMU_USE_MUBUF_FOR_RAW_BUFFERS));
    EXPECT_EQ(SCTestOptionBit(words, SCOption_TAMU_DS_OFFSET_FOLDING), c.foldsLdsOffsets);
    EXPECT_EQ(SCTestOptionBit(words, SCOption_TAMU_DISABLE_INDEXED_RESOURCE_TYPE_CHECK), c.foldsLdsOffsets);
  }
}

TEST(CompileOptions, AClientsChoicesComeLastInTheirOrder) {
  // A choice without a value switches its option on. The choices are applied in order, so the last
  // one for an option wins: the fourth undoes the third. They also come after the family's rules,
  // so the second can switch off what a family has switched on.
  const CompileOptionChoice choices[] = {{SCOption_MINIMIZE_MEMORY},
                                         {SCOption_TAMU_DS_OFFSET_FOLDING, false},
                                         {SCOption_USE_NONIEEE_OP},
                                         {SCOption_USE_NONIEEE_OP, false}};
  const SCOptionWords words = MakeCompileOptions({.chip = {ChipFamily::F130}, .choices = choices});
  // No level was given, and the default is 2.
  EXPECT_EQ(SCOptimizationLevelOf(words), O2);
  EXPECT_TRUE(SCTestOptionBit(words, SCOption_MINIMIZE_MEMORY));
  EXPECT_FALSE(SCTestOptionBit(words, SCOption_TAMU_DS_OFFSET_FOLDING));
  EXPECT_FALSE(SCTestOptionBit(words, SCOption_USE_NONIEEE_OP));
}

// A shader that asks to be left unoptimised is compiled at level 0 on the layered road; the kinds that give the
// record no switches of their own are optimised.
TEST(CompileOptions, TheLayeredRoadTakesTheShadersLevel) {
  const HwlCompilePoolConfig config = GetHwlCompilePoolConfig(nullptr, {ChipFamily::F120, 20});
  const u32 program[] = {0};
  for (const SCOptimizationLevel level : {O0, O2}) {
    // Each round starts from a fresh record, so no option of the round before can carry over.
    CompileRecord record;
    const CompileRecordShader shader{.level = level};
    InitCompileRecord(config, StageCode::Pixel, program, record, &shader);
    EXPECT_EQ(SCOptimizationLevelOf(record.input.optionFlags), level);
  }
  CompileRecord record;
  // A null shader means no switches of its own, which gives level 2.
  InitCompileRecord(config, StageCode::Vertex, program, record, nullptr);
  EXPECT_EQ(SCOptimizationLevelOf(record.input.optionFlags), O2);
}

// The compact buffer descriptors follow the lowest bit of their setting's word alone.
TEST(CompileOptions, TheLayeredRoadTakesCompactBufferDescriptorsFromTheSettingsLowestBit) {
  HwlCompilePoolConfig config = GetHwlCompilePoolConfig(nullptr, {ChipFamily::F120, 20});
  const u32 program[] = {0};
  // The word 2 is not zero and yet leaves the descriptors as they are, while 3 makes them compact:
  // the bit is tested, not whether the word is zero.
  for (const auto& [word, compact] : {std::pair{0u, false}, {1u, true}, {2u, false}, {3u, true}}) {
    config.setting440 = word;
    CompileRecord record;
    InitCompileRecord(config, StageCode::Compute, program, record, nullptr);
    EXPECT_EQ(record.chip.flags.Has(SCChipFlag::CompactBufferDescriptors), compact) << word;
  }
}

TEST(CompileOptions, TheDirect3d12RoadTakesTheConfiguredLevel) {
  const HwlZuSettings settings = HwlZuSettings::ForChip({ChipFamily::F130, 20});
  // Without a third argument the level is 2; the next line shows that a given level replaces it.
  EXPECT_EQ(SCOptimizationLevelOf(CompilerConfig::For({ChipFamily::F130, 20}, settings).options), O2);
  EXPECT_EQ(SCOptimizationLevelOf(CompilerConfig::For({ChipFamily::F130, 20}, settings, O0).options), O0);
}

}  // namespace
}  // namespace qor
