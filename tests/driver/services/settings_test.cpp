// How registry values are read, and what has the last word on a setting.
#include <cstdlib>
#include <limits>
#include <set>

#include "driver/formats/gpu_info.h"
#include "driver/services/settings/compile_config.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/system/processors.h"
#include "tests/driver/front/front_fixture.h"
#include "tests/support/settings_access.h"

namespace qor {
namespace {

using S = SettingsBlock;
using platform::RegistryType;
using Settings = FrontTest;

// A path that holds no settings still has to open with Ok, as this expectation runs for each path
// passed in; its values then fail at Read, which the last lines of MalformedValuesAreIgnoredOrCut
// rely on.
SettingsSource Registry(std::string_view path = "\\Registry\\Machine\\SYSTEM\\Adapter") {
  SettingsSource source;
  EXPECT_EQ(source.Open(path), HResult::Ok);
  return source;
}

// Sends one text through the registry and back as T. The value is stored as "Value" but read as
// "vALUE", so each conversion also proves that value names match whatever their case.
template <typename T>
T Converted(std::string_view text) {
  os::SetRegistryText("KLV", "Value", text);
  // Starting at one rather than zero makes a result of 0 or false a proof that Read wrote it:
  // "abc" has to turn the 1 into 0.
  T value{1};
  EXPECT_TRUE(Registry().Read("vALUE", value));
  return value;
}

TEST_F(Settings, TextsAreConvertedAsCDoes) {
  // The base follows the prefix, so "010" is octal 8. Text without digits gives 0 and is still a
  // successful read. A negative number wraps, "-2" becoming 4294967294, but one that is too large
  // stops at the maximum: 5000000000 gives 4294967295, not the 705032704 that dropping the high
  // bits would leave.
  const std::pair<const char*, u32> kCases[] = {{"0x10", 16}, {"010", 8}, {"abc", 0}, {"-2", ~1u}, {"5000000000", ~0u}};
  for (const auto& [text, value] : kCases) EXPECT_EQ(Converted<u32>(text), value) << text;
  // Signed values stop at their own lower end in the same way, instead of keeping the low 32 bits.
  EXPECT_EQ(Converted<i32>("-5000000000"), INT32_MIN);
  EXPECT_EQ(Converted<float>("2.5"), 2.5f);
  EXPECT_TRUE(Converted<bool>("2"));
  // A bool does not take the hexadecimal prefix that a u32 does: "0x1" counts as its leading 0 and
  // gives false, while "2" is true because any number but zero is.
  EXPECT_FALSE(Converted<bool>("0x1"));
}

TEST_F(Settings, MalformedValuesAreIgnoredOrCut) {
  // The digits "12" as two-byte characters, low byte first and without a terminator. Read narrows
  // them to the number 12. It refuses the data in the NotNarrow case, where one high byte is 4 and
  // the character has no narrow form.
  const std::vector<u8> wide = {'1', 0, '2', 0};
  std::vector<u8> longWide = wide;
  // The same digits followed by zeros up to 255 bytes. The text would still be "12", so it is the
  // length that gets this value refused.
  longWide.resize(255);
  const auto text = [](const std::string& digits) { return std::vector<u8>(digits.begin(), digits.end()); };
  const struct {
    std::string subkey, name;
    RegistryType type;
    std::vector<u8> data;
    // Left out where the read must fail. The limits sit at the edges: 254 spaces and "34" make 256
    // bytes, of which 255 are kept, so the 4 is cut and the result is 3, while 257 bytes are
    // refused outright. Names ending in _DEF or _NA are refused only if something precedes the
    // ending, so "_DEF" itself is readable.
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
  // Values pile up in the registry over the rounds, which does no harm because each case has a
  // name of its own.
  for (const auto& c : kCases) {
    os::SetRegistryValue(c.subkey, c.name, c.type, c.data);
    u32 value = 99;
    EXPECT_EQ(Registry().Read(c.name, value, SettingScope::AnyKey), c.value.has_value()) << c.name;
    // A refused read must leave the caller's variable alone. The settings depend on this, since a
    // default is simply what stays in the field when no value is read.
    EXPECT_EQ(value, c.value.value_or(99)) << c.name;
  }
  u32 value;
  // "Wide" is still stored and was read as 12 in the loop, so only the other path can explain the
  // failure here.
  EXPECT_FALSE(Registry("\\Registry\\User").Read("Wide", value));
}

// Only the views of the registry may run out of memory without failing the open: their settings keep the defaults.
TEST_F(Settings, ARegistryViewThatRunsOutOfMemoryLeavesTheDefaults) {
  // One value for each of the two blocks, both different from the defaults, so that the pair
  // collected below tells which view was lost.
  SetSetting(&S::anisoDegree, "4");
  SetSetting(&DdiSettings::maxRootParameters, "5");
  std::set<std::pair<u32, u32>> opened;
  // Moves a single failing allocation one step further with each open, until every allocation that
  // an open makes has failed once.
  for (size_t successes = 0;; ++successes) {
    os::FailHeapAllocationAfter(successes);
    const HResult result = Open();
    // A failure still pending means that the open finished before reaching it, so there are no
    // more points to try. Leaving before the insert matters: this undisturbed open would add {4,
    // 5} to the set.
    if (os::HeapFailurePending()) break;
    if (Succeeded(result)) opened.insert({Ddi().Parent().Settings().anisoDegree, Ddi().Settings().maxRootParameters});
  }
  os::FailHeapAllocationAfter(std::nullopt);
  // Exactly two outcomes are allowed: the adapter's view lost, or the view of the DdiSettings
  // lost. A {4, 5} here would mean that some other allocation failed and the open hid it, and a
  // pair of two defaults that one lost view took the other with it.
  EXPECT_EQ(opened, (std::set<std::pair<u32, u32>>{{0, 5}, {4, DdiSettings{}.maxRootParameters}}));
}

// Checks a table of rows against itself: for each row, its value has to change its own field and
// no other field in the table. Two rows that share a name or a field by mistake are reported, as
// is a row whose value is not read at all.
template <typename Block>
void ExpectEachValueSetsItsFieldAlone(std::span<const SettingRow<Block>> rows) {
  static const Block defaults;
  for (const SettingRow<Block>& row : rows) {
    // Derived rows are not written from the registry here, but they still take part as the other
    // row below, so a value that changes one of them is reported.
    if (row.scope == SettingScope::Derived) continue;
    os::ClearRegistry();
    // Picks a text that must differ from the default whatever the field's type: "0" for a default
    // that is not zero, "1" for one that is. A fixed text would leave some fields unchanged and
    // look like a value that was not read.
    os::SetRegistryText("KLV", row.valueName, std::visit([&](auto f) { return defaults.*f ? "0" : "1"; }, row.field));
    Block block;
    // Reads straight into a block of plain defaults instead of opening an adapter, because there
    // the rules that tie settings together would change further fields.
    ReadSettings(rows, Registry(), block);
    for (const SettingRow<Block>& other : rows) {
      const bool changed = std::visit([&](auto f) { return block.*f != defaults.*f; }, other.field);
      // The two sides differ in both kinds of mistake: the row's own field stayed the same, or
      // another field moved. The message names both rows.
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
  // The registry holds none of these values yet, so this first read shows what the capabilities
  // choose by themselves.
  DdiSettings settings = DdiSettings::Read(Registry(), features);
  EXPECT_EQ(settings.minPrecisionMode, 2u);
  EXPECT_FALSE(settings.pagedTilesByDefault);
  EXPECT_EQ(settings.tiledResourceTier, 1u);
  EXPECT_TRUE(settings.residencyCallsEnable);

  // The registry overrules what the capabilities chose, but not the limits applied after it.
  SetSetting(&DdiSettings::minPrecisionMode, "0");
  SetSetting(&DdiSettings::pagedTilesByDefault, "1");
  // Asks for tier 3 where the capabilities report 1. The result stays 1, because the tier is
  // limited again after the registry was read.
  SetSetting(&DdiSettings::tiledResourceTier, "3");
  SetSetting(&DdiSettings::virtualAddressingEnable, "0");
  // Asked for explicitly and still refused: residency calls depend on virtual addressing, which
  // the line before turns off.
  SetSetting(&DdiSettings::residencyCallsEnable, "1");
  settings = DdiSettings::Read(Registry(), features);
  EXPECT_EQ(settings.minPrecisionMode, 0u);
  EXPECT_TRUE(settings.pagedTilesByDefault);
  EXPECT_EQ(settings.tiledResourceTier, 1u);
  EXPECT_FALSE(settings.residencyCallsEnable);
}

TEST_F(Settings, TheSubkeyBeatsTheAdapterKeyWhichServesOnlyPlainNames) {
  os::SetRegistryText("", "AnisoDegree", "4");
  // The name under which poolWaitTimeoutMs is stored, as the value of 2 further down shows. In the
  // adapter key it has no effect and the timeout keeps its default of 7000, whereas the plain name
  // AnisoDegree is accepted there.
  os::SetRegistryText("", "d2bf65e3779f79727c428913cd8839f192182b09", "1");
  EXPECT_EQ(OpenedSettings().anisoDegree, 4u);
  EXPECT_EQ(OpenedSettings().poolWaitTimeoutMs, 7000u);
  // The entries of this variable beat the adapter key, 8 replacing 4, and also reach the setting
  // that the adapter key could not. An entry without an equals sign is skipped and does not stop
  // those after it.
  setenv("QOR_REGISTRY", "broken;AnisoDegree=8;d2bf65e3779f79727c428913cd8839f192182b09=2", 1);
  EXPECT_EQ(OpenedSettings().anisoDegree, 8u);
  EXPECT_EQ(OpenedSettings().poolWaitTimeoutMs, 2u);
  // The environment belongs to the process and outlasts the test, so a variable left set would
  // change the settings of the tests that run later.
  unsetenv("QOR_REGISTRY");
}

TEST_F(Settings, ChipThenProfileThenRegistryThenRules) {
  EXPECT_EQ(S().localDynamicBuffers, 0u);
  // The plain block has 0 here, so the 1 comes from the step that fits the defaults to the chip.
  EXPECT_EQ(OpenedSettings().localDynamicBuffers, 1u);
  EXPECT_TRUE(OpenedSettings().residencyMode);

  EXPECT_FALSE(OpenedSettings().recycleCacheEnable);
  // The command line selects the profile. "Editorial" turns the cache on here, just as "editor"
  // does in LevelZeroChangesOnlyDefaults.
  os::SetCommandLine("game.exe -x Editorial");
  EXPECT_TRUE(OpenedSettings().recycleCacheEnable);
  SetSetting(&S::recycleCacheEnable, "0");
  EXPECT_FALSE(OpenedSettings().recycleCacheEnable);

  SetSetting(&S::frameLatency, "9");
  SetSetting(&S::fastDepthClearEnable, "1");
  // Defeats the line before through a chain of rules: 013 turns on processor copies, these turn
  // off hierarchical depth, and without that there is no fast depth clear. A change to one rule
  // can therefore show up in settings far from it.
  SetSetting(&S::setting013, "1");
  // A latency of 9 from the registry is clamped to 3, since the rules run after the registry.
  EXPECT_EQ(OpenedSettings().frameLatency, 3u);
  EXPECT_FALSE(OpenedSettings().fastDepthClearEnable);
}

// Beside the block the settings object says whether dynamic buffers are local, and that the settings were read.
TEST_F(Settings, TheObjectKeepsWhetherDynamicBuffersAreLocal) {
  // The value "2" is there to show that the flags test for exactly 1 and not for any value but
  // zero.
  for (const char* local : {"1", "0", "2"}) {
    SetSetting(&S::localDynamicBuffers, local);
    (void)OpenedSettings();
    // Fetched again in each round, because OpenedSettings opens anew and the flags belong to the
    // object of that open.
    const HwlSettings& settings = Ddi().Parent().SettingsObject();
    const bool expected = std::string_view(local) == "1";
    EXPECT_EQ(settings.ModeFlags().Has(SettingsModeFlag::LocalDynamicBuffers), expected) << local;
    EXPECT_EQ(settings.FormatFlags().Has(SettingsFormatFlag::LocalDynamicBuffers), expected) << local;
    EXPECT_TRUE(settings.FormatFlags().Has(SettingsFormatFlag::SettingsRead));
  }
}

// The object's own word on three settings comes after every rule: a latency of its own is not clamped, and a latency
// of 0 stays.
TEST_F(Settings, TheObjectsOwnValuesComeAfterTheRules) {
  ASSERT_EQ(Open(), HResult::Ok);
  SetSetting(&S::setting159, "1");
  SetSetting(&S::localBudgetPercent, "20");
  // A second settings object on the adapter that is already open. It can be read repeatedly and
  // given flags without opening again.
  HwlSettings settings(Ddi().Parent());
  ASSERT_EQ(settings.ReadAdapterSettings(Registry()), HResult::Ok);
  // The registry says 1, yet the object's own flag, still clear, decides. The budget differs:
  // without its override flag the registry's 20 stands.
  EXPECT_FALSE(settings.Block().setting159);
  EXPECT_EQ(settings.Block().localBudgetPercent, 20u);
  EXPECT_EQ(settings.Block().frameLatency, 1u);

  using enum SettingsObjectFlag;
  // The numbers are the object's own budget of 40 and latency of 7. Both lie where the outcome is
  // telling: 40 replaces the registry's 20, and 7 is above the 3 to which a latency from the
  // registry is clamped.
  test::SettingsObjectAccess::Set(settings, {Setting159, OverrideLocalBudget, OverrideFrameLatency}, 40, 7);
  ASSERT_EQ(settings.ReadAdapterSettings(Registry()), HResult::Ok);
  EXPECT_TRUE(settings.Block().setting159);
  EXPECT_EQ(settings.Block().localBudgetPercent, 40u);
  EXPECT_EQ(settings.Block().frameLatency, 7u);

  // Context kind 2 makes the latency 0 by rule. The override of 7 is still set but does not
  // replace a 0.
  SetSetting(&S::contextKind, "2");
  ASSERT_EQ(settings.ReadAdapterSettings(Registry()), HResult::Ok);
  EXPECT_EQ(settings.Block().frameLatency, 0u);
}

// A settings object read again keeps the level that an earlier read found, where the registry no longer has it.
TEST_F(Settings, ALevelStaysForTheNextReadWithoutTheValue) {
  ASSERT_EQ(Open(), HResult::Ok);
  HwlSettings settings(Ddi().Parent());
  os::SetRegistryText("", "VantorAI", "0");
  ASSERT_EQ(settings.ReadAdapterSettings(Registry()), HResult::Ok);
  EXPECT_EQ(settings.Block().tfq, 0u);
  // With the value gone, only what the object remembers can still yield level 0 in the next read.
  os::ClearRegistry();
  ASSERT_EQ(settings.ReadAdapterSettings(Registry()), HResult::Ok);
  EXPECT_EQ(settings.Block().tfq, 0u);
  EXPECT_FALSE(settings.Block().appProfilesEnable);
  // A new object on the same adapter starts at the usual level 1, which proves that the level is
  // kept in the settings object and not in the adapter.
  HwlSettings fresh(Ddi().Parent());
  ASSERT_EQ(fresh.ReadAdapterSettings(Registry()), HResult::Ok);
  EXPECT_EQ(fresh.Block().tfq, 1u);
}

TEST_F(Settings, LevelZeroChangesOnlyDefaults) {
  os::SetRegistryText("", "VantorAI", "0");
  os::SetCommandLine("game.exe editor");
  // Level 0 lowers defaults only, so a value given for the setting itself still wins and tfq ends
  // as 2.
  SetSetting(&S::tfq, "2");
  const S block = OpenedSettings();
  // The command line would turn on recycleCacheEnable through its profile, but level 0 turns
  // profiles off in both blocks, so it stays off.
  EXPECT_FALSE(block.appProfilesEnable || block.recycleCacheEnable || Ddi().Settings().appProfilesEnable);
  EXPECT_EQ(block.surfaceFormatReplacements, 0u);
  EXPECT_EQ(block.tfq, 2u);

  SetSetting(&S::appProfilesEnable, "1");
  EXPECT_TRUE(OpenedSettings().recycleCacheEnable);
  // Each block has its own appProfilesEnable with its own registry value. Setting the adapter's
  // brings its profiles back and leaves the other block's off until the next line.
  EXPECT_FALSE(Ddi().Settings().appProfilesEnable);
  SetSetting(&DdiSettings::appProfilesEnable, "1");
  EXPECT_TRUE(OpenedSettings().appProfilesEnable && Ddi().Settings().appProfilesEnable);
}

TEST_F(Settings, TheRegistrySetsTessellationOnlyWhenAllowed) {
  // Option 2 lets the registry's factor through, limited to 64. With option 1 the factor of 16 is
  // ignored and 64 stays. "nan" also has to end at 64, which a limit written as a single
  // comparison can miss, because every ordered comparison with NaN is false.
  const std::tuple<const char*, const char*, float> kCases[] = {
      {"2", "16", 16}, {"2", "100", 64}, {"2", "nan", 64}, {"1", "16", 64}};
  for (const auto& [option, factor, expected] : kCases) {
    SetSetting(&S::tessellationOption, option);
    SetSetting(&S::tessellation, factor);
    EXPECT_EQ(OpenedSettings().tessellation, expected);
  }
}

// Each rule, with values that make it act, on the chip that it concerns.
TEST_F(Settings, TheRulesTieSettingsToEachOther) {
  using Field = SettingField<S>;
  const struct {
    const char* rule;
    std::vector<std::pair<Field, const char*>> values;
    bool (*holds)(const S&);
    // The chip for cases that name none. Some rules depend on it: out-of-order mode 1 survives on
    // 120:45 and 130:20, but becomes 0 on this default chip and on 125:128, which has one engine.
    u32 family = 120, revision = 20;
  } kCases[] = {
      {"AAF 1 to 3 asks for filtering", {{&S::aaf, "2"}}, [](const S& b) { return b.setting023 == 2 && b.aaf == 2; }},
      {"no filtering clears AAF", {{&S::aaf, "5"}, {&S::setting023, "1"}}, [](const S& b) { return b.aaf == 0; }},
      {"the system-memory layer answers queries at once",
       {{&S::systemMemoryLayerEnable, "1"}},
       [](const S& b) { return b.queriesAnswerAtOnce; }},
      {"a context kind answers queries at once",
       {{&S::contextKind, "1"}},
       [](const S& b) { return b.queriesAnswerAtOnce && b.frameLatency == 1; }},
      {"context kind 2 has no frame latency", {{&S::contextKind, "2"}}, [](const S& b) { return b.frameLatency == 0; }},
      {"the extended pipeline needs level 3",
       {{&S::extendedPipelineMode, "1"}, {&S::maxInterfaceLevel, "2"}},
       [](const S& b) { return b.maxInterfaceLevel == 3; }},
      {"013 copies on the processor",
       {{&S::setting013, "1"}},
       [](const S& b) { return b.cpuCopies && b.cpuUploads && !b.streamKind2Enable; }},
      {"processor copies upload on it too", {{&S::cpuCopies, "1"}}, [](const S& b) { return b.cpuUploads; }},
      {"blits are profiled only with counters",
       {{&S::hardwareCountersEnable, "0"}, {&S::profileBlits, "1"}},
       [](const S& b) { return !b.profileBlits; }},
      {"183 stops the threads",
       {{&S::setting183, "1"}},
       [](const S& b) { return b.setting212 == 0 && !b.asyncCompileEnable && b.primaryEscapeDisable; }},
      {"212 with 232 spreads over the cores",
       {{&S::setting212, "1"}, {&S::setting232, "1"}, {&S::setting236, "5"}},
       [](const S& b) {
         // Taken from the machine that runs the test, as the expected mask depends on its cores.
         // The settings hold 32 bits, hence the cut.
         const u32 mask = u32(ProcessorTopology::OfThisProcess().OneProcessorPerCoreMask());
         // 236 keeps the registry's 5 while its neighbours are filled in, so the rule must not
         // overwrite that one.
         return b.setting233 == 2 && b.setting235 == -1 && b.setting236 == 5 && b.setting237 == mask &&
                b.setting238 == mask;
       }},
      {"212 alone leaves the threads", {{&S::setting212, "1"}}, [](const S& b) { return b.setting233 == 0; }},
      {"194 without 208 stops chunk adaptation",
       {{&S::setting194, "1"}, {&S::setting208, "0"}, {&S::chunkAdaptScale, "3"}, {&S::copyChunkAdaptScale, "3"}},
       [](const S& b) { return b.chunkAdaptScale == 0 && b.copyChunkAdaptScale == 0; }},
      {"no display features",
       {{&S::displayFeaturesEnable, "0"}},
       [](const S& b) { return !b.stereoEnable && !b.setting051 && !b.outputModeQueryEnable; }},
      {"state tracking keeps blit view formats",
       {{&S::stateTrackingEnable, "1"}},
       [](const S& b) { return b.blitViewFormats; }},

      {"processor copies have no metadata",
       {{&S::cpuCopies, "1"}},
       [](const S& b) {
         return !b.hierDepthEnable && !b.fragmentMaskEnable && !b.fastColorClearEnable && !b.hierStencilEnable;
       }},
      {"no hierarchical depth",
       {{&S::hierDepthEnable, "0"}, {&S::setting338, "1"}},
       [](const S& b) {
         // The last two are expected to stay on: losing hierarchical depth takes the features
         // built on it, but neither the depth test setting nor depth compression.
         return !b.setting338 && !b.hierDepthZones && !b.hierStencilEnable && !b.stencilCompressionEnable &&
                !b.fastDepthClearEnable && b.setting345 == 0 && b.hierDepthTestEnable && b.depthCompressionEnable;
       }},
      {"state replayed at each draw",
       {{&S::replayStateEachDraw, "1"}},
       [](const S& b) { return b.allStagesAlwaysDirty && b.allBindingsAlwaysDirty; }},
      {"state shadowing mode 1",
       {{&S::stateShadowingMode, "1"}, {&S::chunkAdaptScale, "3"}, {&S::copyChunkAdaptScale, "3"}},
       [](const S& b) { return b.preambleReserveMode == 0 && b.chunkAdaptScale == 0 && b.copyChunkAdaptScale == 0; }},
      {"no patches per group", {{&S::patchesPerGroup, "0"}}, [](const S& b) { return b.patchesPerGroup == 16; }},
      {"no on-chip tessellation",
       {{&S::onChipTessellationLimit, "0"}, {&S::onChipTessellationFactor, "9"}},
       [](const S& b) { return b.onChipTessellationFactor == -std::numeric_limits<float>::infinity(); }},
      {"no fragment masks",
       {{&S::fragmentMaskEnable, "0"}, {&S::readFragmentMasksInShaders, "1"}},
       [](const S& b) { return !b.fastColorClearEnable && !b.readFragmentMasksInShaders && b.msaaLoadMode == 0; }},
      {"shaders read fragment masks",
       {{&S::readFragmentMasksInShaders, "1"}, {&S::setting164, "1"}},
       [](const S& b) { return b.msaaLoadMode == 2 && b.setting164; }},
      {"164 needs shaders that read fragment masks",
       {{&S::readFragmentMasksInShaders, "0"}, {&S::setting164, "1"}},
       [](const S& b) { return !b.setting164; }},
      {"439 multiplies", {{&S::setting439, "1"}}, [](const S& b) { return b.multiplyMode == 2; }},
      {"ASE before ASTT", {{&S::ase, "1"}, {&S::astt, "1"}}, [](const S& b) { return b.translatorStageMode == 2; }},
      {"ASTT, and a stage mode stops 164",
       {{&S::astt, "1"}, {&S::readFragmentMasksInShaders, "1"}, {&S::setting164, "1"}},
       [](const S& b) { return b.translatorStageMode == 1 && !b.setting164; }},
      {"the most tessellation buffers",
       {{&S::tessellationBufferCount, "5"}},
       [](const S& b) { return b.tessellationBufferCount == b.tessellationBufferCap; }},
      {"a count of tessellation buffers",
       {{&S::maxTessellationBuffers, "0"}, {&S::tessellationBufferCount, "5"}},
       [](const S& b) { return b.tessellationBufferCount == 5; }},
      {"the old packets know neither 405 nor 407",
       {{&S::setting405, "1"}, {&S::setting407, "1"}},
       [](const S& b) { return !b.setting405 && !b.setting407; },
       110,
       0},
      {"without write-back caches nothing is readable or compressed",
       {{&S::readableMetadataKinds, "7"}, {&S::colorCompressionKinds, "7"}},
       [](const S& b) { return b.readableMetadataKinds == 0 && b.colorCompressionKinds == 0; }},
      {"readable metadata needs state tracking, compression fragment masks",
       {{&S::stateTrackingEnable, "0"}, {&S::fragmentMaskEnable, "0"}, {&S::colorCompressionKinds, "7"}},
       [](const S& b) { return b.readableMetadataKinds == 0 && b.colorCompressionKinds == 0; },
       130,
       20},
      {"readable metadata takes long image descriptors, and new packets load fewer resources",
       {{&S::stateTrackingEnable, "1"}, {&S::shortImageDescriptors, "0"}, {&S::msaaLoadResourceLimit, "20"}},
       [](const S& b) {
         // The limit of 20 drops to 16 only together with long descriptors. The next case runs on
         // the same chip with short ones and keeps 20.
         return b.readableMetadataKinds == 7 && !b.shortImageDescriptors && b.msaaLoadResourceLimit == 16;
       },
       130,
       20},
      {"short image descriptors keep the resource limit",
       {{&S::stateTrackingEnable, "0"}, {&S::shortImageDescriptors, "1"}, {&S::msaaLoadResourceLimit, "20"}},
       [](const S& b) { return b.shortImageDescriptors && b.msaaLoadResourceLimit == 20; },
       130,
       20},
      {"out of order on a large 120",
       {{&S::outOfOrderMode, "1"}},
       [](const S& b) { return b.outOfOrderMode == 1; },
       120,
       45},
      {"out of order with write-back caches",
       {{&S::outOfOrderMode, "1"}},
       [](const S& b) { return b.outOfOrderMode == 1; },
       130,
       20},
      {"no out of order elsewhere", {{&S::outOfOrderMode, "1"}}, [](const S& b) { return b.outOfOrderMode == 0; }},
      {"no out of order on one engine",
       {{&S::outOfOrderMode, "1"}},
       [](const S& b) { return b.outOfOrderMode == 0; },
       125,
       128},
  };
  for (const auto& c : kCases) {
    // Without this the values of earlier cases would stay and their rules would act on later ones.
    os::ClearRegistry();
    for (const auto& [field, text] : c.values) std::visit([&](auto f) { SetSetting(f, text); }, field);
    // Has to come before OpenedSettings, which reads the chip as it opens.
    UseChip(c.family, c.revision);
    EXPECT_TRUE(c.holds(OpenedSettings())) << c.rule;
  }
}

TEST_F(Settings, TheAdapterInformationSetsDefaultsThatTheRegistryMayChange) {
  constexpr u64 kGibibyte = u64{1} << 30;
  const struct {
    const char* rule;
    // Changes the node that the next open will describe. It stays empty where the unchanged
    // adapter is already the case to test.
    void (*adapter)(AdapterCapsBlock&, AdapterChipBlock&);
    bool (*holds)(const S&);
  } kCases[] = {
      {"segment 3 targets", [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.memoryCaps.Set(MemoryCap::Bit8); },
       [](const S& b) { return b.segment3Targets; }},
      {"no segment 3 targets",
       [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.memoryCaps.Clear(MemoryCap::Bit8); },
       [](const S& b) { return !b.segment3Targets; }},
      {"no segment 3", [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.memoryCaps.Clear(MemoryCap::Segment3); },
       [](const S& b) { return b.allowedSegments == 0b1011; }},
      {"segment 3", [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.memoryCaps.Set(MemoryCap::Segment3); },
       [](const S& b) { return b.allowedSegments == 0b1111; }},
      {"word 528", [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.word528 = 5; },
       [](const S& b) { return b.setting128 == 5; }},
      {"stream access", [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.caps.Set(AdapterCap::Bit9); },
       [](const S& b) { return b.streamAccessOverride; }},
      {"no stream access", [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.caps.Clear(AdapterCap::Bit9); },
       [](const S& b) { return !b.streamAccessOverride; }},
      {"a restricted adapter has no extra engine",
       [](AdapterCapsBlock& caps, AdapterChipBlock&) { caps.caps.Set(AdapterCap::Restricted); },
       [](const S& b) { return !b.extraEngineEnable; }},
      {"one GiB",
       [](AdapterCapsBlock&, AdapterChipBlock& chip) {
         // Split into 256 and 768 MiB to show that the sum of both kinds counts. Exactly one GiB
         // already selects the segment order 0x4312 but does not yet turn on the post filter mode,
         // so one limit includes its boundary and the other does not.
         chip.visibleMemorySize = kGibibyte / 4;
         chip.invisibleMemorySize = kGibibyte / 4 * 3;
       },
       [](const S& b) { return b.textureSegments == 0x4312 && !b.postFilterMode; }},
      {"more than one GiB, as the kernel's fallback says",
       [](AdapterCapsBlock& caps, AdapterChipBlock& chip) {
         // With both sizes zero the fallback size is used instead. One byte above one GiB is the
         // smallest size that turns on the post filter mode.
         chip.visibleMemorySize = chip.invisibleMemorySize = 0;
         caps.fallbackMemorySize = u32(kGibibyte) + 1;
       },
       [](const S& b) { return b.textureSegments == 0x4312 && b.postFilterMode; }},
      {"less than one GiB",
       [](AdapterCapsBlock&, AdapterChipBlock& chip) {
         // One byte short of the boundary, so the order falls back to 0x4321.
         chip.visibleMemorySize = kGibibyte - 1;
         chip.invisibleMemorySize = 0;
       },
       [](const S& b) { return b.textureSegments == 0x4321 && !b.postFilterMode; }},
      {"linked GPUs", [](AdapterCapsBlock&, AdapterChipBlock& chip) { chip.linkedGpuCount = 2; },
       [](const S& b) { return !b.flushAfterUpload && b.remapAfterUpload; }},
      {"bound sizes counted in the shader record their sample sites", [](AdapterCapsBlock&, AdapterChipBlock&) {},
       [](const S& b) { return b.boundSizeAccounting == 2 && b.recordSampleSites; }},
      {"bound sizes counted otherwise record none",
       [](AdapterCapsBlock&, AdapterChipBlock& chip) {
         chip.family = ChipFamily::F110;
         chip.revision = 0;
       },
       [](const S& b) { return b.boundSizeAccounting == 1 && !b.recordSampleSites; }},
  };
  const Node kDefaultNode = nodes[0];
  for (const auto& c : kCases) {
    // Each case starts from the untouched node. Otherwise a capability set or cleared by one case
    // would carry over to the next.
    nodes[0] = kDefaultNode;
    c.adapter(nodes[0].caps, nodes[0].chip);
    EXPECT_TRUE(c.holds(OpenedSettings())) << c.rule;
  }

  // The registry is read after these defaults, and only overrides them.
  nodes[0] = kDefaultNode;
  EXPECT_FALSE(OpenedSettings().shaderDebugEnable);
  setenv("QOR_QLT_GPU_SHADER_DBG", "", 1);
  EXPECT_TRUE(OpenedSettings().shaderDebugEnable);
  unsetenv("QOR_QLT_GPU_SHADER_DBG");
  // The display features depend on the system version: 6.1 is still without them and 6.2 is the
  // first here to have them, so the pair encloses the boundary.
  os::SetOsVersion(std::pair(6u, 1u));
  const S older = OpenedSettings();
  EXPECT_FALSE(older.displayFeaturesEnable || older.stereoEnable || older.outputModeQueryEnable);
  os::SetOsVersion(std::pair(6u, 2u));
  EXPECT_TRUE(OpenedSettings().displayFeaturesEnable);
  os::SetOsVersion({});
  // On this chip the default is 1. The registry raises it to 2, but recordSampleSites stays off,
  // because it was derived from the chip's default before the registry was read and is not worked
  // out again.
  SetSetting(&S::boundSizeAccounting, "2");
  UseChip(110, 0);
  const S block = OpenedSettings();
  EXPECT_EQ(block.boundSizeAccounting, 2u);
  EXPECT_FALSE(block.recordSampleSites);
}

TEST_F(Settings, FollowTheChip) {
  const struct {
    u32 family, revision, engines, controllers, cap, unitCap, dwords;
    bool shortDescriptors;
  } kCases[] = {
      {110, 65, 1, 2, 64, 126, 8192, false},  {120, 45, 4, 8, 508, 176, 4096, true},
      {120, 60, 2, 6, 126, 126, 8192, false}, {125, 128, 1, 2, 64, 32, 8192, true},
      {125, 129, 1, 1, 64, 8, 8192, true},    {125, 255, 1, 2, 64, 32, 8192, true},
      {130, 5, 1, 6, 128, 24, 8192, false},   {130, 25, 4, 6, 508, 128, 8192, false},
  };
  // The masks have 3, 5, 6 and 1 bits set, one mask for each engine, in an order that tells the
  // largest count from the first or the last.
  nodes[0].chip.registers.activeUnitMasks = {0x7, 0x1F, 0x3F, 0x1};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.family << ':' << c.revision);
    UseChip(c.family, c.revision);
    const S block = OpenedSettings();
    EXPECT_EQ(block.engineCount, c.engines);
    // Only the engines that the chip has are counted: one gives 3, two give max(3, 5) = 5, and
    // four give 6 although the last mask has a single bit.
    EXPECT_EQ(block.maxActiveUnitsPerArray, c.engines == 1 ? 3u : c.engines == 2 ? 5u : 6u);
    EXPECT_EQ(block.memoryControllerCount, c.controllers);
    EXPECT_EQ(block.tessellationBufferCount, c.cap);
    EXPECT_EQ(block.unitTessellationBufferCap, c.unitCap);
    EXPECT_EQ(block.tessellationBufferDwords, c.dwords);
    EXPECT_EQ(block.shortImageDescriptors, c.shortDescriptors);
    // The compile pool works out its engine count from the chip alone, and it has to agree with
    // the settings block.
    EXPECT_EQ(GetHwlCompilePoolConfig(nullptr, {ChipFamily(c.family), c.revision}).engineCount, c.engines);
  }
}

// The pipes, by the memory configuration code of the first tile mode; a code that names none leaves the count unset.
TEST_F(Settings, CountPipesByTheMemoryConfiguration) {
  const std::pair<u32, u32> kCases[] = {{0, 2},  {3, 2},   {4, 4},   {7, 4},  {8, 8}, {14, 8},
                                        {15, 0}, {16, 16}, {17, 16}, {18, 0}, {31, 0}};
  for (const auto& [code, pipes] : kCases) {
    // The code sits from bit 6 upwards. The five lowest bits are filled so that a reader which
    // fails to mask them off gets a wrong code: 8 becomes 0x21F, which must still give 8 pipes.
    nodes[0].chip.registers.tileModes[0] = code << 6 | 0x1F;
    EXPECT_EQ(OpenedSettings().pipeCount, pipes) << code;
  }
}

TEST_F(Settings, ARestrictedAdapterCountsItsOwnBackends) {
  nodes[0].caps.caps.Set(AdapterCap::Restricted);
  nodes[0].chip.registers.engineCount = 8;
  // 8 engines with 4 backends each make 32, which fills the mask completely. This is the edge case
  // of building it, since shifting a 32-bit one by 32 is undefined in C++.
  nodes[0].chip.registers.backendsPerEngine = 4;
  const S block = OpenedSettings();
  EXPECT_EQ(block.renderBackendMask, ~0u);
  EXPECT_FALSE(block.threadSafeEnable || block.hierDepthEnable);
}

}  // namespace
}  // namespace qor
