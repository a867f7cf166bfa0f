// The profile of the running application: numbered records that change settings, and rules that change resources.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "driver/services/containers/vector.h"
#include "interface/result.h"

namespace qor {

// A record for a setting, or an entry of a group of rules.
struct ProfileRecord {
  u32 id;
  u32 value;
};

// What a rule looks at of a resource. In a rule, a field may also be one of the patterns below.
struct ResourceShape {
  static constexpr u32 kAny = 0xFFFFFFFF;
  static constexpr u32 kLikeFirstResource = 0xFFFFFFFE;  // not for the dimension and the bind flags
  static constexpr u32 kAtMost = 0x40000000;             // these two are added to a size or a count
  static constexpr u32 kAtLeast = 0x80000000;

  u32 dimension;
  u32 format;
  u32 width;
  u32 height;
  u32 depth;
  u32 bindFlags;
  u32 arraySize;
  u32 mipLevels;
  u32 sampleCount;
};

// There are twelve lists; the others have no reader.
enum class RuleList : u32 { FormatReplacement = 0, ClearResourceFlag = 1 };

struct RuleGroup {
  ResourceShape pattern;
  std::span<const ProfileRecord> entries;
};

struct KnownApplication {
  u32 id;
  std::u16string_view name;
  std::span<const std::u16string_view> filePatterns;
};

struct ApplicationOverrides {
  u32 applicationId;
  std::span<const ProfileRecord> records;
  std::span<const RuleGroup> ruleGroups;
};

struct ProfileTables {
  std::span<const KnownApplication> applications;
  std::span<const ApplicationOverrides> overrides;
};

// The driver ships with no application known.
inline constexpr ProfileTables kBuiltInProfiles;

class AppProfile {
 public:
  // This application keeps its profile even when profiles are switched off.
  static constexpr u32 kAlwaysDetectedId = 36;

  virtual ~AppProfile() = default;

  HResult DetectApplication(bool enable, const ProfileTables& tables = kBuiltInProfiles);
  // Replaces the records and rules by those in `data`, unless that is of another format or, without `anyVersion`,
  // too old. Corrupt data changes nothing; lack of memory leaves the profile empty.
  HResult ParseBlobRecord(std::span<const u8> data, bool anyVersion);

  u32 AppId() const { return appId_; }
  std::u16string_view ModulePath() const { return {modulePath_.data(), modulePathLength_}; }
  bool WasReplaced() const { return replaced_; }

  // The value of the first record with this id.
  std::optional<u32> FindRecord(u32 id) const;
  // The value of the first rule of the list that `resource` matches.
  std::optional<u32> MatchResourceRule(RuleList list, const ResourceShape& resource) const;
  void RememberFirstResource(const ResourceShape& resource);
  // Two questions that a hardware layer answers yes to; nothing says what they ask.
  virtual bool QueryA() const { return false; }
  virtual bool QueryB() const { return false; }

 protected:
  virtual bool AcceptSettingRecord(u32) const { return true; }
  virtual bool AcceptResourceRule(u32) const { return true; }

 private:
  struct ResourceRule {
    ResourceShape pattern;
    u32 value;
  };
  static constexpr size_t kRuleListCount = 12;

  HResult AppendRecord(const ProfileRecord& record);
  HResult AppendRule(const ResourceShape& pattern, const ProfileRecord& entry);
  HResult AppendOverrides(const ApplicationOverrides& overrides);
  HResult AppendTagRecords();
  void ClearRecords();
  bool Matches(const ResourceShape& pattern, const ResourceShape& resource) const;

  std::array<char16_t, 1024> modulePath_{};
  size_t modulePathLength_ = 0;
  u32 appId_ = 0;
  bool isEditor_ = false;
  bool replaced_ = false;
  Vector<ProfileRecord> records_;
  std::array<Vector<ResourceRule>, kRuleListCount> ruleLists_;
  ResourceShape firstResource_{};
};

}  // namespace qor
