// Recognises the application, and files and finds its records and rules.
#include "driver/services/profile/app_profile.h"

#include "common/bits.h"
#include "driver/services/profile/command_line.h"
#include "driver/services/system/text.h"
#include "platform/process.h"

namespace qor {
namespace {

constexpr ProfileRecord kEditorRecords[] = {{19, 3}, {11, 1}, {5, 1}};

// The ids from `firstId` to `lastId` select the lists from `firstList` on.
struct RuleIdRange {
  u32 firstId;
  u32 lastId;
  u32 firstList;
};
constexpr RuleIdRange kRuleIdRanges[] = {{0x2000, 0x200B, 0}, {0x6000, 0x6009, 2}, {0x10000, 0x10002, 9}};

u32 MatchApplication(std::span<const KnownApplication> applications, std::u16string_view fileName) {
  for (const KnownApplication& application : applications) {
    for (std::u16string_view pattern : application.filePatterns) {
      if (WildcardMatch(pattern, fileName)) return application.id;
    }
  }
  return 0;
}

bool RunsAsEditor() {
  char commandLine[8192];
  char arguments[255];
  platform::CommandLine(commandLine);
  return WildcardMatch("*editor*", GetArgumentsText(commandLine, arguments));
}

bool MatchesExactly(u32 pattern, u32 value) { return pattern == ResourceShape::kAny || pattern == value; }

bool MatchesAmount(u32 pattern, u32 value, u32 firstValue) {
  if (pattern == ResourceShape::kAny) return true;
  if (pattern == ResourceShape::kLikeFirstResource) return value == firstValue;
  const u32 amount = Bits<0, 30>(pattern);
  switch (pattern - amount) {
    case 0: return value == amount;
    case ResourceShape::kAtMost: return value <= amount;
    case ResourceShape::kAtLeast: return value >= amount;
    default: return false;
  }
}

}  // namespace

HResult AppProfile::DetectApplication(bool enable, const ProfileTables& tables) {
  const size_t length = platform::ExecutablePath(modulePath_);
  if (length == modulePath_.size()) return HResult::OutOfMemory;
  modulePathLength_ = length;

  appId_ = MatchApplication(tables.applications, FileNameOf(ModulePath()));
  if (appId_ != kAlwaysDetectedId) {
    if (enable) {
      isEditor_ = RunsAsEditor();
    } else {
      appId_ = 0;
      modulePathLength_ = 0;
    }
  }

  const auto overrides = std::ranges::find(tables.overrides, appId_, &ApplicationOverrides::applicationId);
  if (appId_ != 0 && overrides != tables.overrides.end()) QOR_TRY(AppendOverrides(*overrides));
  return AppendTagRecords();
}

std::optional<u32> AppProfile::FindRecord(u32 id) const {
  const ProfileRecord* record = std::ranges::find(records_, id, &ProfileRecord::id);
  return record != records_.end() ? std::optional(record->value) : std::nullopt;
}

std::optional<u32> AppProfile::MatchResourceRule(RuleList list, const ResourceShape& resource) const {
  for (const ResourceRule& rule : ruleLists_[ToUnderlying(list)]) {
    if (Matches(rule.pattern, resource)) return rule.value;
  }
  return std::nullopt;
}

void AppProfile::RememberFirstResource(const ResourceShape& resource) { firstResource_ = resource; }

bool AppProfile::Matches(const ResourceShape& pattern, const ResourceShape& resource) const {
  using Shape = ResourceShape;
  constexpr u32 Shape::*kAmounts[] = {&Shape::width,     &Shape::height,    &Shape::depth,
                                      &Shape::arraySize, &Shape::mipLevels, &Shape::sampleCount};
  const u32 format = pattern.format == Shape::kLikeFirstResource ? firstResource_.format : pattern.format;
  return MatchesExactly(pattern.dimension, resource.dimension) && MatchesExactly(format, resource.format) &&
         MatchesExactly(pattern.bindFlags, Bits<0, 10>(resource.bindFlags)) &&
         std::ranges::all_of(kAmounts, [&](u32 Shape::*field) {
           return MatchesAmount(pattern.*field, resource.*field, firstResource_.*field);
         });
}

HResult AppProfile::AppendRecord(const ProfileRecord& record) {
  return !AcceptSettingRecord(record.id) || records_.PushBack(record) ? HResult::Ok : HResult::OutOfMemory;
}

HResult AppProfile::AppendRule(const ResourceShape& pattern, const ProfileRecord& entry) {
  if (!AcceptResourceRule(entry.id)) return HResult::Ok;
  for (const RuleIdRange& range : kRuleIdRanges) {
    if (entry.id < range.firstId || entry.id > range.lastId) continue;
    Vector<ResourceRule>& list = ruleLists_[range.firstList + entry.id - range.firstId];
    if (!list.PushBack({pattern, entry.value})) return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

HResult AppProfile::AppendOverrides(const ApplicationOverrides& overrides) {
  for (const ProfileRecord& record : overrides.records) QOR_TRY(AppendRecord(record));
  for (const RuleGroup& group : overrides.ruleGroups) {
    for (const ProfileRecord& entry : group.entries) QOR_TRY(AppendRule(group.pattern, entry));
  }
  return HResult::Ok;
}

HResult AppProfile::AppendTagRecords() {
  return isEditor_ ? AppendOverrides({.records = kEditorRecords}) : HResult::Ok;
}

void AppProfile::ClearRecords() {
  records_.Clear();
  for (Vector<ResourceRule>& list : ruleLists_) list.Clear();
}

}  // namespace qor
