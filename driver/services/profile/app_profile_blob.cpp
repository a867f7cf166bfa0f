// A whole profile as the kernel-mode driver stores it: a header, setting records, and perhaps groups of rules.
#include "common/bits.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/profile/blob_reader.h"

namespace qor {
namespace {

constexpr BitField kVersion{0, 24};
constexpr BitField kFormat{24, 8};
constexpr u32 kKnownFormat = 1;

// A stored profile must be newer than the built-in one, whose version is the base plus the value of this record.
constexpr u32 kVersionRecord = 19;
constexpr u32 kBaseVersion = 33;

struct ProfileHeader {
  u32 formatAndVersion;
  u32 reserved;
  u32 recordBytes;
};

struct RuleSectionHeader {
  u32 reserved[2];
  u32 groupCount;
};

struct StoredRuleGroup {
  ResourceShape pattern;
  u32 entryBytes;
  u32 entryOffset;
};
static_assert(sizeof(StoredRuleGroup) == 44);

template <typename Record, typename Visit>
HResult ForEachRecord(std::span<const u8> data, u64 offset, u64 count, Visit visit) {
  for (u64 i = 0; i < count; ++i) {
    const std::optional<Record> record = BlobRecordAt<Record>(data, offset + i * sizeof(Record));
    if (!record) return HResult::InvalidArg;
    QOR_TRY(visit(*record));
  }
  return HResult::Ok;
}

template <typename VisitRecord, typename VisitRule>
HResult WalkProfile(std::span<const u8> data, const ProfileHeader& header, VisitRecord visitRecord,
                    VisitRule visitRule) {
  const u64 recordCount = header.recordBytes / sizeof(ProfileRecord);
  QOR_TRY(ForEachRecord<ProfileRecord>(data, sizeof(header), recordCount, visitRecord));

  const u64 rulesOffset = sizeof(header) + recordCount * sizeof(ProfileRecord);
  if (rulesOffset >= data.size()) return HResult::Ok;
  const std::optional<RuleSectionHeader> rules = BlobRecordAt<RuleSectionHeader>(data, rulesOffset);
  if (!rules) return HResult::InvalidArg;
  const auto visitGroup = [&](const StoredRuleGroup& group) {
    return ForEachRecord<ProfileRecord>(data, group.entryOffset, group.entryBytes / sizeof(ProfileRecord),
                                        [&](const ProfileRecord& entry) { return visitRule(group.pattern, entry); });
  };
  return ForEachRecord<StoredRuleGroup>(data, rulesOffset + sizeof(*rules), rules->groupCount, visitGroup);
}

}  // namespace

HResult AppProfile::ParseBlobRecord(std::span<const u8> data, bool anyVersion) {
  const std::optional<ProfileHeader> header = BlobRecordAt<ProfileHeader>(data, 0);
  if (!header) return HResult::InvalidArg;
  if (kFormat.Get(header->formatAndVersion) != kKnownFormat) return HResult::Ok;
  const u32 oldestVersion = kVersion(kBaseVersion + FindRecord(kVersionRecord).value_or(0));
  if (!anyVersion && kVersion.Get(header->formatAndVersion) < oldestVersion) return HResult::Ok;

  const auto onlyCheck = [](const auto&...) { return HResult::Ok; };
  QOR_TRY(WalkProfile(data, *header, onlyCheck, onlyCheck));

  ClearRecords();
  const HResult result = WalkProfile(
      data, *header, [&](const ProfileRecord& record) { return AppendRecord(record); },
      [&](const ResourceShape& pattern, const ProfileRecord& entry) { return AppendRule(pattern, entry); });
  if (result != HResult::Ok) {
    ClearRecords();
    return result;
  }
  replaced_ = true;
  return AppendTagRecords();
}

}  // namespace qor
