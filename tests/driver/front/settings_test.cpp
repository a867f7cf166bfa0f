// How registry values are read, and what has the last word on a setting.
#include <cstdlib>

#include "driver/formats/gpu_info.h"
#include "driver/front/settings/compile_config.h"
#include "tests/driver/front/front_fixture.h"

namespace qor {
namespace {

using S = SettingsBlock;
using platform::RegistryType;
using Settings = FrontTest;

// Writes values into the fake registry and checks what the library makes of them, from the
// conversion of a single text up to the finished settings of an opened adapter. Direct reads go
// through the source that Registry opens, while tests of precedence open the adapter again after
// each change, because the settings are gathered at opening. Values under the subkey KLV and
// values in the adapter's own key, written with an empty subkey, follow different rules.
SettingsSource Registry(std::string_view path = "\\Registry\\Machine\\SYSTEM\\Adapter") {
  SettingsSource source;
  EXPECT_EQ(source.Open(path), HResult::Ok);
  return source;
}

template <typename T>
T Converted(std::string_view text) {
  os::SetRegistryText("KLV", "Value", text);
  // Starts at 1, so a result of 0 or false must have come from the text.
  T value{1};
  // The name is written in another case than it was stored, which shows that value names ignore
  // case.
  EXPECT_TRUE(Registry().Read("vALUE", value));
  return value;
}

TEST_F(Settings, TextsAreConvertedAsCDoes) {
  // Prefixes choose the base, so 010 is octal 8. A text without digits gives 0, a negative number
  // wraps (-2 becomes 4294967294), and one too large for 32 bits stops at the maximum.
  const std::pair<const char*, u32> kCases[] = {{"0x10", 16}, {"010", 8}, {"abc", 0}, {"-2", ~1u}, {"5000000000", ~0u}};
  for (const auto& [text, value] : kCases) EXPECT_EQ(Converted<u32>(text), value) << text;
  EXPECT_EQ(Converted<i32>("-5000000000"), INT32_MIN);
  EXPECT_EQ(Converted<float>("2.5"), 2.5f);
  EXPECT_TRUE(Converted<bool>("2"));
  // A bool does not understand the hexadecimal prefix, although a u32 does.
  EXPECT_FALSE(Converted<bool>("0x1"));
}

TEST_F(Settings, MalformedValuesAreIgnoredOrCut) {
  const std::vector<u8> wide = {'1', 0, '2', 0};
  std::vector<u8> longWide = wide;
  longWide.resize(255);
  const auto text = [](const std::string& digits) { return std::vector<u8>(digits.begin(), digits.end()); };
  // Binary data counts as wide text, so the bytes of Wide read as 12; a character with a nonzero
  // high byte or a length of 255 bytes rules it out. Unterminated has 256 characters, of which the
  // last is lost, so 34 becomes 3, and 257 are refused. The endings _DEF and _NA hide a name
  // unless nothing stands before them. The subkey, unlike a value name, must match in case.
  const struct {
    std::string subkey, name;
    RegistryType type;
    std::vector<u8> data;
    std::optional<u32> value;
  } kCases[] = {
      {"KLV", "Wide", RegistryType::Binary, wide, 12},
      {"KLV", "LongWide", RegistryType::Binary, longWide},
      {"KLV", "NotNarrow", RegistryType::Binary, {'1', 0, '2', 4}},
      {"KLV", "Dword", RegistryType::Dword, {1, 0, 0, 0}},
      {"KLV", "Unterminated", RegistryType::Text, text(std::string(254, ' ').append("34")), 3},
      {"KLV", "TooLong", RegistryType::Text, text(std::string(257, '1'))},
      {"KLV", std::string(256, 'n'), RegistryType::Text, text("1")},
      {"KLV", "A_DEF", RegistryType::Text, text("1")},
      {"KLV", "A_NA", RegistryType::Text, text("1")},
      {"KLV", "_DEF", RegistryType::Text, text("1"), 1},
      {"klv", "OtherSubkey", RegistryType::Text, text("1")},
  };
  for (const auto& c : kCases) {
    os::SetRegistryValue(c.subkey, c.name, c.type, c.data);
    // 99 is no case's expected value, so a refused read must also leave the variable as it was.
    u32 value = 99;
    EXPECT_EQ(Registry().Read(c.name, value, SettingScope::AnyKey), c.value.has_value()) << c.name;
    EXPECT_EQ(value, c.value.value_or(99)) << c.name;
  }
  u32 value;
  // Opening this path succeeds, yet Wide, which the loop has stored and read under the default
  // path, is not found.
  EXPECT_FALSE(Registry("\\Registry\\User").Read("Wide", value));
}

template <typename Block>
void ExpectEachValueSetsItsFieldAlone(std::span<const SettingRow<Block>> rows) {
  static const Block defaults;
  for (const SettingRow<Block>& row : rows) {
    // A Derived row is not tried as a registry value, but its field is still watched below while
    // the others are set.
    if (row.scope == SettingScope::Derived) continue;
    os::ClearRegistry();
    // The text is the opposite of the default, 0 for a nonzero field and 1 for a zero one, so a
    // value that is read has to show as a change.
    os::SetRegistryText("KLV", row.valueName, std::visit([&](auto f) { return defaults.*f ? "0" : "1"; }, row.field));
    Block block;
    ReadSettings(rows, Registry(), block);
    for (const SettingRow<Block>& other : rows) {
      const bool changed = std::visit([&](auto f) { return block.*f != defaults.*f; }, other.field);
      // Fails both when a row misses its own field and when it touches another's, so two rows that
      // name the same field are caught too.
      if (changed != (&other == &row)) ADD_FAILURE() << row.valueName << " and " << other.valueName;
    }
  }
}

TEST_F(Settings, EachValueSetsItsFieldAlone) {
  ExpectEachValueSetsItsFieldAlone<SettingsBlock>(kAdapterSettingRows);
  ExpectEachValueSetsItsFieldAlone<DdiSettings>(kDdiSettingRows);
}

TEST_F(Settings, TheDdiSettingsTakeTheCapabilitiesThenTheRegistryThenTheirLimits) {
  const GpuFeatures features{.minPrecision = true, .tiledResourceTier = 1, .pagedTiles = false};
  DdiSettings settings = DdiSettings::Read(Registry(), features);
  EXPECT_EQ(settings.minPrecisionMode, 2u);
  EXPECT_FALSE(settings.pagedTilesByDefault);
  EXPECT_EQ(settings.tiledResourceTier, 1u);
  EXPECT_TRUE(settings.residencyCallsEnable);

  // The registry overrules what the capabilities chose, but not the limits applied after it.
  SetSetting(&DdiSettings::minPrecisionMode, "0");
  SetSetting(&DdiSettings::pagedTilesByDefault, "1");
  // Asks for more than the tier 1 in features, which caps the result.
  SetSetting(&DdiSettings::tiledResourceTier, "3");
  SetSetting(&DdiSettings::virtualAddressingEnable, "0");
  // Asked for outright, but it still ends false, because virtual addressing is switched off in the
  // line before.
  SetSetting(&DdiSettings::residencyCallsEnable, "1");
  settings = DdiSettings::Read(Registry(), features);
  EXPECT_EQ(settings.minPrecisionMode, 0u);
  EXPECT_TRUE(settings.pagedTilesByDefault);
  EXPECT_EQ(settings.tiledResourceTier, 1u);
  EXPECT_FALSE(settings.residencyCallsEnable);
}

TEST_F(Settings, TheSubkeyBeatsTheAdapterKeyWhichServesOnlyPlainNames) {
  os::SetRegistryText("", "AnisoDegree", "4");
  // The adapter's key does not serve a name of this kind, so the timeout keeps its 7000.
  os::SetRegistryText("", "d2bf65e3779f79727c428913cd8839f192182b09", "1");
  EXPECT_EQ(OpenedSettings().anisoDegree, 4u);
  EXPECT_EQ(OpenedSettings().poolWaitTimeoutMs, 7000u);
  // The variable supplies values that beat the 4 in the adapter's key, and here the long name
  // counts as well. The entry without an equals sign is passed over and does not spoil those
  // behind it.
  setenv("QOR_REGISTRY", "broken;AnisoDegree=8;d2bf65e3779f79727c428913cd8839f192182b09=2", 1);
  EXPECT_EQ(OpenedSettings().anisoDegree, 8u);
  EXPECT_EQ(OpenedSettings().poolWaitTimeoutMs, 2u);
  // The environment belongs to the process and TearDown does not reset it, so it would leak into
  // later tests.
  unsetenv("QOR_REGISTRY");
}

TEST_F(Settings, ChipThenProfileThenRegistryThenRules) {
  EXPECT_EQ(S().localDynamicBuffers, 0u);
  // The block's own default is 0; the 1 comes in when the adapter is opened.
  EXPECT_EQ(OpenedSettings().localDynamicBuffers, 1u);
  EXPECT_TRUE(OpenedSettings().residencyMode);

  EXPECT_FALSE(OpenedSettings().recycleCacheEnable);
  // The word is found inside a longer one and in any case, so Editorial counts as editor.
  os::SetCommandLine("game.exe -x Editorial");
  EXPECT_TRUE(OpenedSettings().recycleCacheEnable);
  SetSetting(&S::recycleCacheEnable, "0");
  EXPECT_FALSE(OpenedSettings().recycleCacheEnable);

  // The closing rules overrule the registry: 9 is cut to 3, and fastDepthClearEnable ends false
  // although 1 was asked for.
  SetSetting(&S::frameLatency, "9");
  SetSetting(&S::fastDepthClearEnable, "1");
  SetSetting(&S::setting013, "1");
  EXPECT_EQ(OpenedSettings().frameLatency, 3u);
  EXPECT_FALSE(OpenedSettings().fastDepthClearEnable);
}

TEST_F(Settings, LevelZeroChangesOnlyDefaults) {
  os::SetRegistryText("", "VantorAI", "0");
  os::SetCommandLine("game.exe editor");
  SetSetting(&S::tfq, "2");
  const S block = OpenedSettings();
  // With the level at 0 the profiles are off, and so the editor on the command line no longer
  // turns on the recycle cache. The explicit tfq of 2 survives.
  EXPECT_FALSE(block.appProfilesEnable || block.recycleCacheEnable || Ddi().Settings().appProfilesEnable);
  EXPECT_EQ(block.surfaceFormatReplacements, 0u);
  EXPECT_EQ(block.tfq, 2u);

  // The level is still 0, but an explicit value beats the default it changed, and the editor's
  // profile takes effect again.
  SetSetting(&S::appProfilesEnable, "1");
  EXPECT_TRUE(OpenedSettings().recycleCacheEnable);
}

TEST_F(Settings, TheRegistrySetsTessellationOnlyWhenAllowed) {
  // Option 2 lets the registry's factor through, up to 64; option 1 ignores it. The case nan
  // matters because comparisons such as x > 64 are false for it, so a simple limit would let it
  // pass.
  const std::tuple<const char*, const char*, float> kCases[] = {
      {"2", "16", 16}, {"2", "100", 64}, {"2", "nan", 64}, {"1", "16", 64}};
  for (const auto& [option, factor, expected] : kCases) {
    SetSetting(&S::tessellationOption, option);
    SetSetting(&S::tessellation, factor);
    EXPECT_EQ(OpenedSettings().tessellation, expected);
  }
}

TEST_F(Settings, FollowTheChip) {
  const struct {
    u32 family, revision, engines, controllers, cap, unitCap, dwords;
    bool shortDescriptors;
  } kCases[] = {
      {110, 65, 1, 2, 64, 126, 8192, false},  {120, 45, 4, 8, 508, 176, 4096, true},
      {120, 60, 2, 6, 126, 126, 8192, false}, {125, 128, 1, 2, 64, 32, 8192, true},
      {125, 129, 1, 1, 64, 8, 8192, true},    {125, 255, 1, 2, 64, 32, 8192, true},
      {130, 25, 4, 6, 508, 128, 8192, false},
  };
  // The masks have 3, 5, 6 and 1 bits set. The expected maximum is the largest count among the
  // engines present: 3 for one engine, 5 for two, and 6 for four, where the last mask must not win
  // for being last.
  nodes[0].chip.registers.activeUnitMasks = {0x7, 0x1F, 0x3F, 0x1};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.family << ':' << c.revision);
    UseChip(c.family, c.revision);
    const S block = OpenedSettings();
    EXPECT_EQ(block.engineCount, c.engines);
    EXPECT_EQ(block.maxActiveUnitsPerArray, c.engines == 1 ? 3u : c.engines == 2 ? 5u : 6u);
    EXPECT_EQ(block.memoryControllerCount, c.controllers);
    EXPECT_EQ(block.tessellationBufferCount, c.cap);
    EXPECT_EQ(block.unitTessellationBufferCap, c.unitCap);
    EXPECT_EQ(block.tessellationBufferDwords, c.dwords);
    EXPECT_EQ(block.shortImageDescriptors, c.shortDescriptors);
    // The compile configuration is built without an adapter, so it has to reach the same engine
    // count from family and revision alone.
    EXPECT_EQ(GetHwlCompilePoolConfig(nullptr, ChipFamily(c.family), c.revision).engineCount, c.engines);
  }
}

TEST_F(Settings, ARestrictedAdapterCountsItsOwnBackends) {
  nodes[0].caps.caps.Set(AdapterCap::Restricted);
  // 8 engines with 4 backends each make 32, which fills the mask completely. That is the edge
  // where building it by shifting a 32-bit one by 32 would be undefined.
  nodes[0].chip.registers.engineCount = 8;
  nodes[0].chip.registers.backendsPerEngine = 4;
  const S block = OpenedSettings();
  EXPECT_EQ(block.renderBackendMask, ~0u);
  EXPECT_FALSE(block.threadSafeEnable || block.hierDepthEnable);
}

}  // namespace
}  // namespace qor
