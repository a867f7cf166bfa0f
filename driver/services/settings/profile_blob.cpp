// The profile that the kernel-mode driver holds for an application: a blob of named records. One name carries a whole
// profile; each of the others carries one setting as text, with a value for each GPU.
#include "common/bits.h"
#include "driver/services/ddi_device.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/profile/blob_reader.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/settings/known_settings.h"
#include "driver/services/settings/setting_table.h"
#include "driver/services/system/text.h"
#include "interface/query_escapes.h"

namespace qor {
namespace {

constexpr u32 kAcceptAnyVersion = 2;
constexpr u64 kRecordAlignment = 8;

struct BlobHeader {
  u32 reserved;
  u32 recordCount;
};

struct RecordHeader {
  char name[16];
  u32 dataSize;
};

struct ProfileKey {
  std::string_view name;
  SettingField<SettingsBlock> field;
};

constexpr ProfileKey kProfileKeys[] = {
    {"AAF", &SettingsBlock::aaf},
    {"AnisoDegree", &SettingsBlock::anisoDegree},
    {"MLF", &SettingsBlock::mlf},
    {"SrfcFrmtRplcmnt", &SettingsBlock::surfaceFormatReplacements},
    {"TFQ", &SettingsBlock::tfq},
    {"Tessellation_OP", &SettingsBlock::tessellationOption},
    {"Tessellation", &SettingsBlock::tessellation},
};

// `data` is UTF-16 text with entries like "0x0012::5". Only the first mention of the GPU counts.
std::optional<i32> ValueForGpu(std::span<const u8> data, u32 gpuId) {
  Vector<char> narrow;
  if (!narrow.Resize(data.size() / 2 + 1) || !NarrowUtf16(data, narrow)) return std::nullopt;
  char id[7];
  const u32 idLength = BoundedFormat(id, "%#06x", gpuId);

  const std::string_view text = narrow.data();
  const size_t mention = text.find(id);
  if (mention == text.npos || !text.substr(mention + idLength).starts_with("::")) return std::nullopt;
  const char* digits = narrow.data() + mention + idLength + 2;
  const i32 value = ParseInt(digits, 10);
  return value != 0 || digits[0] == '0' ? std::optional(value) : std::nullopt;
}

void ApplyProfileValue(SettingsBlock& block, std::string_view name, std::span<const u8> data, u32 gpuId) {
  const ProfileKey* key = std::ranges::find(kProfileKeys, name, &ProfileKey::name);
  if (key == std::end(kProfileKeys)) return;
  const std::optional<i32> value = ValueForGpu(data, gpuId);
  if (!value) return;
  const auto store = [&]<typename T>(T SettingsBlock::*field) {
    block.*field = std::is_same_v<T, bool> ? T(*value == 1) : T(*value);
  };
  std::visit(store, key->field);
}

}  // namespace

void HwlSettings::ReadAppProfileBlob(const DdiDevice& device, const SettingsSource& source) {
  RegistryBlob blob = device.QueryRegistryBlob(appProfile_->ModulePath(), ProfileKind::ApplicationAndGpu);
  const bool withKeyRecords = bool(blob);
  if (!blob) blob = device.QueryRegistryBlob(appProfile_->ModulePath(), ProfileKind::Application);

  Vector<u8> bytes;
  if (!blob || !bytes.Resize(blob.size) || device.ReadRegistryBlob(blob, bytes.data()) != HResult::Ok) return;
  ApplyProfileBlob(bytes, withKeyRecords, source);
}

void HwlSettings::ApplyProfileBlob(std::span<const u8> blob, bool withKeyRecords, const SettingsSource& source) {
  u32 gpuId = 0;
  source.Read(kProfileGpuIdSetting.name, gpuId, SettingScope::AnyKey);

  const u32 recordCount = BlobRecordAt<BlobHeader>(blob, 0).value_or(BlobHeader{}).recordCount;
  u64 offset = sizeof(BlobHeader);
  for (u32 i = 0; i < recordCount; ++i) {
    const std::optional<RecordHeader> record = BlobRecordAt<RecordHeader>(blob, offset);
    if (!record) return;
    const auto data = BlobRange(blob, offset + sizeof(RecordHeader), record->dataSize);
    if (!data) return;
    offset += AlignUp<u64>(sizeof(RecordHeader) + data->size(), kRecordAlignment);

    const std::string_view name = FieldText(record->name);
    if (EqualsIgnoringCase(name, "QltBlob")) {
      if (appProfile_->ParseBlobRecord(*data, block_.appProfileBlobMode == kAcceptAnyVersion) != HResult::Ok) return;
      if (appProfile_->WasReplaced() && ReadAdapterSettings(source) != HResult::Ok) return;
    } else if (withKeyRecords) {
      ApplyProfileValue(block_, name, *data, gpuId);
    }
  }
}

}  // namespace qor
