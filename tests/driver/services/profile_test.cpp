// Application profiles: the built-in tables, the resource rules, and the blob of the kernel-mode driver.
#include <limits>

#include "driver/hwl/hwl_app_profile.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/settings/setting_rules.h"
#include "driver/services/system/processors.h"
#include "tests/driver/front/front_fixture.h"
#include "tests/driver/services/profile_blob_builder.h"

namespace qor {
namespace {

// Checks how an application is recognised, which of its records are accepted, and how a profile
// blob changes the settings. Most tests build a blob, hand it to Apply and look at the settings
// block or profile that comes back. Registry values, the chip, its caps and the command line are
// read along the way, so a test sets them before it calls Apply.
constexpr u32 kAny = ResourceShape::kAny;
constexpr ResourceShape kAnyShape{kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
// The record id that sets renameBudget; a value of 77 there tells whether a blob was taken.
constexpr u32 kRenameBudgetRecord = 0;

struct Profile : FrontTest {
  // Opens the device afresh and then applies the blob on top of its settings. Without
  // withKeyRecords the records made by Key are passed over. The open is checked with EXPECT
  // because a function that returns a value cannot use ASSERT.
  HwlSettings& Apply(const ProfileBlob& blob, bool withKeyRecords = true) {
    EXPECT_EQ(Open(), HResult::Ok);
    HwlSettings& settings = Ddi().Parent().SettingsObject();
    settings.ApplyProfileBlob(blob.bytes, withKeyRecords, Ddi().Parent().Registry());
    return settings;
  }
};

TEST_F(Profile, TheFirstMatchingApplicationGivesItsAcceptedRecords) {
  constexpr std::u16string_view kGame[] = {u"other.exe", u"G?ME.*"}, kTool[] = {u"*.exe"};
  const KnownApplication applications[] = {{7, u"Game", kGame}, {AppProfile::kAlwaysDetectedId, u"Tool", kTool}};
  // Record 1 appears twice to show that the first one wins, and 0x40000A00 is there to be refused.
  constexpr ProfileRecord kRecords[] = {{1, 10}, {1, 11}, {0x40000800, 12}, {0x40000A00, 13}};
  const ApplicationOverrides overrides[] = {{7, kRecords}, {AppProfile::kAlwaysDetectedId, kRecords}};
  // Only the last part of the path is compared, without regard to case: game.exe fits G?ME.*, but
  // game.x\y is just y. With detection off, game.exe gives 0 and not the tool's 36, although *.exe
  // fits it too, because the search ends at the first match.
  const std::tuple<std::u16string, bool, u32> kCases[] = {
      {u"C:\\x\\game.exe", true, 7}, {u"C:\\x\\game.exe", false, 0}, {u"tool.exe", false, 36}, {u"game.x\\y", true, 0}};
  for (const auto& [path, enable, id] : kCases) {
    os::SetExecutablePath(path);
    HwlAppProfile profile;
    ASSERT_EQ(profile.DetectApplication(enable, {applications, overrides}), HResult::Ok);
    EXPECT_EQ(profile.AppId(), id);
    // The path is dropped only when detection is off and nothing was recognised; with detection on
    // it stays even without a match.
    EXPECT_EQ(profile.ModulePath().empty(), !enable && id == 0);
    EXPECT_EQ(profile.FindRecord(1).value_or(0), id ? 10u : 0u);
    EXPECT_EQ(profile.FindRecord(0x40000800).has_value(), id != 0);
    EXPECT_FALSE(profile.FindRecord(0x40000A00));
  }

  // A path of 1024 characters is too long for detection, and that makes the whole open fail.
  os::SetExecutablePath(std::u16string(1024, u'a'));
  EXPECT_EQ(Open(), HResult::Fail);
}

TEST_F(Profile, OnlyTheHardwareLayersProfileAnswersYesToItsTwoQueries) {
  const AppProfile base;
  const HwlAppProfile hardware;
  EXPECT_FALSE(base.QueryA() || base.QueryB());
  EXPECT_TRUE(hardware.QueryA() && hardware.QueryB());
}

TEST_F(Profile, RulesCompareSizes) {
  // The top two bits of a pattern choose the comparison and the rest is the size: 0x100 alone asks
  // for exactly 256, 0x40000100 for at most 256, and 0x80000100 for at least 256. With both bits
  // set, 0xC0000100 does not match even 256, and 0xFFFFFFFE means the size of the first resource
  // remembered.
  const std::tuple<u32, u32, bool> kCases[] = {
      {256, 256, true},         {256, 255, false},       {0x40000100, 256, true},
      {0x40000100, 257, false}, {0x80000100, 256, true}, {0x80000100, 255, false},
      {0xC0000100, 256, false}, {0xFFFFFFFE, 640, true}, {0xFFFFFFFE, 641, false},
  };
  for (const auto& [pattern, width, matches] : kCases) {
    // Every other field matches anything, so the width alone decides.
    ResourceShape shape = kAnyShape;
    shape.width = pattern;
    AppProfile& profile = Apply(ProfileBlob().Profile(33, {}, shape, {{0x2100, 1}, {0x2000, 28}})).Profile();
    // Must come before the queries, since 0xFFFFFFFE is compared with this width of 640.
    profile.RememberFirstResource({.width = 640});
    // The 28 comes from the group's 0x2000 entry; its 0x2100 entry answers neither this list nor
    // the one below.
    EXPECT_EQ(profile.MatchResourceRule(RuleList::FormatReplacement, {.width = width}).value_or(0), matches ? 28u : 0u);
    EXPECT_FALSE(profile.MatchResourceRule(RuleList::ClearResourceFlag, {.width = width}));
  }
}

// Records come after the chip's defaults and before the registry; a few come after the registry, and the rules that
// tie settings together have the last word.
TEST_F(Profile, RecordsTakeTheirTurnAmongTheOtherSources) {
  using S = SettingsBlock;
  // Counted with the default kind, because the outcome of record 0x8000 depends on the machine
  // that runs the test.
  const u32 processors = ProcessorTopology::OfThisProcess().Count(ProcessorCountKind(S{}.coreCountKind));
  // Each case gives the profile's records, the registry values set beside them and a check on the
  // resulting block. For example, record 0x40000809 asks for 1000 buffers and gets the cap, but
  // asking for 3 gives 3. Cases that name no chip run on family 120, revision 20, with display
  // escapes.
  const struct {
    const char* rule;
    std::vector<ProfileRecord> records;
    std::vector<std::pair<SettingField<S>, const char*>> values;
    // A plain function pointer takes only lambdas without captures, so the processor count is
    // passed as an argument.
    bool (*holds)(const S&, u32 processors);
    u32 family = 120, revision = 20;
    bool displayEscapes = true;
  } kCases[] = {
      {"a buffer count up to the cap",
       {{0x40000809, 1000}},
       {{&S::maxTessellationBuffers, "0"}},
       [](const S& b, u32) { return b.tessellationBufferCount == b.tessellationBufferCap; }},
      {"a buffer count below the cap",
       {{0x40000809, 3}},
       {{&S::maxTessellationBuffers, "0"}},
       [](const S& b, u32) { return b.tessellationBufferCount == 3; }},
      {"an on-chip tessellation factor",
       {{0x4000080A, 9}},
       {},
       [](const S& b, u32) { return b.onChipTessellationFactor == 9.0f; }},
      {"no on-chip tessellation whatever the record says",
       {{0x4000080A, 9}},
       {{&S::onChipTessellationLimit, "0"}},
       [](const S& b, u32) { return b.onChipTessellationFactor == -std::numeric_limits<float>::infinity(); }},
      {"record 45 on a small 125", {{45, 1}}, {}, [](const S& b, u32) { return b.primaryEscapeDisable; }, 125, 129},
      {"record 45 elsewhere", {{45, 1}}, {}, [](const S& b, u32) { return !b.primaryEscapeDisable; }, 125, 128},
      {"the hardware layer's record comes last",
       {{0x40000805, 6}, {0x8001, 5}},
       {},
       [](const S& b, u32) { return b.setting223 == 6; }},
      {"record 10 sets two settings",
       {{10, 0}},
       {},
       [](const S& b, u32) { return !b.skipRepeatedColorClears && !b.skipRepeatedDepthClears; }},
      {"record 0x8005 sets 216 and 217",
       {{0x8005, 7}},
       {},
       [](const S& b, u32) { return b.setting216 && b.setting217 == 7; }},
      {"a record of 2 is not 1 to the switches that ask for 1",
       {{39, 2}, {34, 2}, {15, 2}, {20, 2}},
       {},
       [](const S& b, u32) { return !b.stateTrackingEnable && !b.setting183 && !b.asyncCompileEnable && !b.mlf; }},
      {"a switch read by its bit 0 takes that bit, and one read as not 0 takes any other value",
       {{5, 2}, {7, 3}, {32, 2}},
       {},
       [](const S& b, u32) { return !b.recycleCacheEnable && b.presentDisplayFlag0 && b.setting045; }},
      {"record 0x8005 of 0 sets nothing", {{0x8005, 0}}, {}, [](const S& b, u32) { return !b.setting216; }},
      {"record 0x8000 needs two processors",
       {{0x8000, 1}},
       {},
       [](const S& b, u32 processors) { return b.setting212 == (processors < 2 ? 0 : 1); }},
      {"record 40 needs the vendor's own processor",
       {{40, 3}},
       {},
       [](const S& b, u32) { return b.processPriorityClass == 0; }},
      {"the platform's records come after the others",
       {{0x20001, 1}, {9, 0}, {0x20002, 0}, {15, 1}},
       {},
       [](const S& b, u32) { return b.setting149 && !b.asyncCompileEnable; }},
      {"the platform's records need display escapes",
       {{0x20001, 0}},
       {},
       [](const S& b, u32) { return b.setting149; },
       120,
       20,
       false},
      {"the registry beats a record",
       {{0, 77}},
       {{&S::renameBudget, "5"}},
       [](const S& b, u32) { return b.renameBudget == 5; }},
      {"records 20, 33 and 43 beat the registry",
       {{20, 1}, {33, 1}, {43, 1}},
       {{&S::mlf, "0"}, {&S::ase, "0"}, {&S::astt, "0"}},
       [](const S& b, u32) { return b.mlf && b.ase && b.astt && b.translatorStageMode == 2; }},
      {"record 24 sets the tessellation factor when the application decides",
       {{24, 16}},
       {},
       [](const S& b, u32) { return b.tessellation == 16.0f; }},
      {"record 24 is not asked otherwise",
       {{24, 16}},
       {{&S::tessellationOption, "1"}},
       [](const S& b, u32) { return b.tessellation == kMaxTessellationFactor; }},
  };
  // The case for record 40 expects the priority class to stay 0, which holds only on a processor
  // of another vendor.
  ASSERT_FALSE(ProcessorTopology::OfThisProcess().ownVendor);
  for (const auto& c : kCases) {
    // Values from the case before would otherwise still override this one's records.
    os::ClearRegistry();
    // The fields have different types, so each is held in a variant and visited to reach the right
    // SetSetting.
    for (const auto& [field, text] : c.values) std::visit([&](auto f) { SetSetting(f, text); }, field);
    UseChip(c.family, c.revision);
    nodes[0].caps.caps.Set(AdapterCap::DisplayEscapes, c.displayEscapes);
    EXPECT_TRUE(c.holds(Apply(ProfileBlob().Profile(33, c.records)).Block(), processors)) << c.rule;
  }
}

TEST_F(Profile, KeyRecordsHoldAValueForEachGpu) {
  // The registry's 0x12 is matched against ids written with four digits, as 0x0012.
  os::SetRegistryText("", "AppGpuId", "0x12");
  const std::pair<std::u16string, u32> kCases[] = {
      {u"0x0011::4;0x0012::5", 5}, {u"0x0012::0", 0}, {u"0x0012::x", 1}, {u"0x00123::5;0x0012::6", 1}, {u"0x0012", 1}};
  // A text without a usable value for this GPU leaves tfq at 1. An id of the wrong length, as in
  // 0x00123, also spoils the good entry after it.
  for (const auto& [text, value] : kCases) {
    EXPECT_EQ(Apply(ProfileBlob().Key("TFQ", text)).Block().tfq, value);
  }
  EXPECT_EQ(Apply(ProfileBlob().Key("TFQ", u"0x0012::5"), false).Block().tfq, 1u);

  // With AppGpuId gone, the entries for 000000 are the ones that apply.
  os::ClearRegistry();
  const SettingsBlock& block =
      Apply(ProfileBlob().Key("Tessellation", u"000000::100").Key("MLF", u"000000::2")).Block();
  EXPECT_EQ(block.tessellation, 100.0f);
  // A truth setting given 2 reads as false, while the real one above takes its 100 unchanged.
  EXPECT_FALSE(block.mlf);
}

TEST_F(Profile, ANewEnoughProfileRebuildsTheSettings) {
  os::SetCommandLine("game.exe editor");  // raises the oldest version to 36
  // The key records stand on either side of the profile to show that order matters. Rebuilding the
  // settings discards what TFQ set before it, so tfq is back at 1, while AAF comes afterwards and
  // keeps its 2.
  const auto blob = [](u32 version) {
    return ProfileBlob()
        .Key("TFQ", u"000000::5")
        .Profile(version, {{kRenameBudgetRecord, 77}})
        .Key("AAF", u"000000::2");
  };
  // Version 35 is one short of the 36 that the command line demands, so the profile's record is
  // ignored.
  EXPECT_NE(Apply(blob(35)).Block().renameBudget, 77u);

  const SettingsBlock block = Apply(blob(36)).Block();
  EXPECT_EQ(block.renameBudget, 77u);
  EXPECT_EQ(block.tfq, 1u);
  EXPECT_EQ(block.aaf, 2u);
  EXPECT_TRUE(block.recycleCacheEnable);

  // In mode 2 the version no longer counts, and even version 1 is applied.
  SetSetting(&SettingsBlock::appProfileBlobMode, "2");
  EXPECT_EQ(Apply(blob(1)).Block().renameBudget, 77u);
}

TEST_F(Profile, ACorruptBlobChangesNothing) {
  const ProfileBlob whole = ProfileBlob().Profile(33, {{kRenameBudgetRecord, 77}}, kAnyShape, {{0x2000, 28}});
  // The undamaged blob has to work first; otherwise the checks below would pass without proving
  // anything.
  ASSERT_EQ(Apply(whole).Block().renameBudget, 77u);

  // The record's size, the size of the setting records, the group count, and the size and offset of a group's entries.
  for (size_t offset : {24, 36, 56, 96, 100}) {
    ProfileBlob blob = whole;
    // Numbers are stored with their lowest byte first, so this sets the top byte and makes the
    // size, count or offset at least 0xFF000000, far past the end of the blob.
    blob.bytes[offset + 3] = 0xFF;
    EXPECT_NE(Apply(blob).Block().renameBudget, 77u) << offset;
  }
  // The whole blob is 112 bytes long, so the cuts run from nothing at all, without even a header,
  // to 111 bytes, where only the last byte is gone.
  for (size_t size = 0; size < whole.bytes.size(); size += 3) {
    ProfileBlob blob{{whole.bytes.begin(), whole.bytes.begin() + size}};
    EXPECT_NE(Apply(blob).Block().renameBudget, 77u) << size;
  }
}

}  // namespace
}  // namespace qor
