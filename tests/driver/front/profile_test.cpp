// Application profiles: the built-in tables, the resource rules, and the blob of the kernel-mode driver.
#include "driver/front/settings/hwl_settings.h"
#include "driver/hwl/hwl_app_profile.h"
#include "tests/driver/front/front_fixture.h"
#include "tests/driver/front/profile_blob_builder.h"

namespace qor {
namespace {

// Tests application profiles from three sides: detection over tables the test passes in, rules
// matched against resource shapes, and blobs applied to the settings of an open adapter. Apply
// opens the adapter anew before it hands over the blob, so one case does not see the changes of
// the case before. The results are read back from the settings block or from the profile that the
// settings object holds.
constexpr u32 kAny = ResourceShape::kAny;
constexpr ResourceShape kAnyShape{kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
constexpr u32 kRenameBudgetRecord = 0;

struct Profile : FrontTest {
  // The reference comes from the open adapter, and the next Apply closes that adapter, so read
  // what is needed before calling again.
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
  // Record 1 appears twice to show that the first one wins, giving 10. Of the two high ids,
  // 0x40000800 is kept and 0x40000A00 is dropped.
  constexpr ProfileRecord kRecords[] = {{1, 10}, {1, 11}, {0x40000800, 12}, {0x40000A00, 13}};
  const ApplicationOverrides overrides[] = {{7, kRecords}, {AppProfile::kAlwaysDetectedId, kRecords}};
  // The first match ends the search even when it may not be used: with detection off, game.exe
  // gives 0 and does not go on to *.exe. tool.exe gives 36 with detection off, as that id is
  // always detected. In the last path the file name is y, which matches no pattern.
  const std::tuple<std::u16string, bool, u32> kCases[] = {
      {u"C:\\x\\game.exe", true, 7}, {u"C:\\x\\game.exe", false, 0}, {u"tool.exe", false, 36}, {u"game.x\\y", true, 0}};
  for (const auto& [path, enable, id] : kCases) {
    os::SetExecutablePath(path);
    HwlAppProfile profile;
    ASSERT_EQ(profile.DetectApplication(enable, {applications, overrides}), HResult::Ok);
    EXPECT_EQ(profile.AppId(), id);
    EXPECT_EQ(profile.ModulePath().empty(), !enable && id == 0);
    EXPECT_EQ(profile.FindRecord(1).value_or(0), id ? 10u : 0u);
    EXPECT_EQ(profile.FindRecord(0x40000800).has_value(), id != 0);
    EXPECT_FALSE(profile.FindRecord(0x40000A00));
  }

  // A path this long fails the opening of the adapter; it is not cut to fit.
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
  // The top two bits of a pattern choose the comparison: none set asks for equality, 0x40000100
  // takes 256 but not 257, 0x80000100 takes 256 but not 255, and with both set 256 does not match.
  // 0xFFFFFFFE compares with the width of the first resource, 640 here.
  const std::tuple<u32, u32, bool> kCases[] = {
      {256, 256, true},         {256, 255, false},       {0x40000100, 256, true},
      {0x40000100, 257, false}, {0x80000100, 256, true}, {0x80000100, 255, false},
      {0xC0000100, 256, false}, {0xFFFFFFFE, 640, true}, {0xFFFFFFFE, 641, false},
  };
  for (const auto& [pattern, width, matches] : kCases) {
    ResourceShape shape = kAnyShape;
    shape.width = pattern;
    // The entry with value 1 stands first, so a lookup that ignored the kind of rule would return
    // 1 in place of 28.
    AppProfile& profile = Apply(ProfileBlob().Profile(33, {}, shape, {{0x2100, 1}, {0x2000, 28}})).Profile();
    profile.RememberFirstResource({.width = 640});
    EXPECT_EQ(profile.MatchResourceRule(RuleList::FormatReplacement, {.width = width}).value_or(0), matches ? 28u : 0u);
    EXPECT_FALSE(profile.MatchResourceRule(RuleList::ClearResourceFlag, {.width = width}));
  }
}

TEST_F(Profile, KeyRecordsHoldAValueForEachGpu) {
  os::SetRegistryText("", "AppGpuId", "0x12");
  // A text is a list of GPU id and value pairs. An unreadable value, a missing one, or an id with
  // a digit too many leaves tfq at 1, and the overlong id also spoils the good pair after it.
  const std::pair<std::u16string, u32> kCases[] = {
      {u"0x0011::4;0x0012::5", 5}, {u"0x0012::0", 0}, {u"0x0012::x", 1}, {u"0x00123::5;0x0012::6", 1}, {u"0x0012", 1}};
  for (const auto& [text, value] : kCases) {
    EXPECT_EQ(Apply(ProfileBlob().Key("TFQ", text)).Block().tfq, value);
  }
  EXPECT_EQ(Apply(ProfileBlob().Key("TFQ", u"0x0012::5"), false).Block().tfq, 1u);

  // Without AppGpuId in the registry, the pairs under the id 000000 apply.
  os::ClearRegistry();
  const SettingsBlock& block =
      Apply(ProfileBlob().Key("Tessellation", u"000000::100").Key("MLF", u"000000::2")).Block();
  EXPECT_EQ(block.tessellation, 100.0f);
  EXPECT_FALSE(block.mlf);
}

TEST_F(Profile, ANewEnoughProfileRebuildsTheSettings) {
  os::SetCommandLine("game.exe editor");  // raises the oldest version to 36
  // The key records stand on both sides of the profile to show when the rebuild happens: it wipes
  // the TFQ read before it, so tfq is 1 again, while the AAF read after it stays 2.
  const auto blob = [](u32 version) {
    return ProfileBlob()
        .Key("TFQ", u"000000::5")
        .Profile(version, {{kRenameBudgetRecord, 77}})
        .Key("AAF", u"000000::2");
  };
  EXPECT_NE(Apply(blob(35)).Block().renameBudget, 77u);

  const SettingsBlock block = Apply(blob(36)).Block();
  EXPECT_EQ(block.renameBudget, 77u);
  EXPECT_EQ(block.tfq, 1u);
  EXPECT_EQ(block.aaf, 2u);
  // The rebuilt settings still follow the editor on the command line.
  EXPECT_TRUE(block.recycleCacheEnable);

  // Mode 2 accepts the profile of version 1, far below the oldest version otherwise taken.
  SetSetting(&SettingsBlock::appProfileBlobMode, "2");
  EXPECT_EQ(Apply(blob(1)).Block().renameBudget, 77u);
}

TEST_F(Profile, ACorruptBlobChangesNothing) {
  const ProfileBlob whole = ProfileBlob().Profile(33, {{kRenameBudgetRecord, 77}}, kAnyShape, {{0x2000, 28}});
  // The intact blob has to work first, or the checks for a value other than 77 would prove
  // nothing.
  ASSERT_EQ(Apply(whole).Block().renameBudget, 77u);

  // The record's size, the size of the setting records, the group count, and the size and offset of a group's entries.
  for (size_t offset : {24, 36, 56, 96, 100}) {
    ProfileBlob blob = whole;
    // This is the top byte of a little-endian 32-bit field, so the size, count or offset becomes
    // at least 0xFF000000, far beyond the blob.
    blob.bytes[offset + 3] = 0xFF;
    EXPECT_NE(Apply(blob).Block().renameBudget, 77u) << offset;
  }
  for (size_t size = 0; size < whole.bytes.size(); size += 3) {
    ProfileBlob blob{{whole.bytes.begin(), whole.bytes.begin() + size}};
    EXPECT_NE(Apply(blob).Block().renameBudget, 77u) << size;
  }
}

}  // namespace
}  // namespace qor
