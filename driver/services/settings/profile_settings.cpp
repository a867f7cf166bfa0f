// Which record of an application's profile sets which setting.
#include <algorithm>
#include <type_traits>

#include "driver/services/profile/app_profile.h"
#include "driver/services/settings/setting_rules.h"
#include "driver/services/settings/setting_table.h"
#include "driver/services/system/processors.h"

namespace qor {
namespace {

using S = SettingsBlock;

// A record carries a word, where a switch of the block is true or false. The switch keeps what the ones that read the
// word would make of it: most ask whether it is 1, a few whether it is not 0, and some look at bit 0 alone.
enum class SwitchReading { NonZero, IsOne, BitZero };

struct RecordRow {
  u32 id;
  SettingField<S> field;
  SwitchReading reading = SwitchReading::NonZero;
};

constexpr bool AsSwitch(u32 value, SwitchReading reading) {
  switch (reading) {
    case SwitchReading::IsOne: return value == 1;
    case SwitchReading::BitZero: return (value & 1) != 0;
    case SwitchReading::NonZero: break;
  }
  return value != 0;
}

constexpr SwitchReading kIsOne = SwitchReading::IsOne;
constexpr SwitchReading kBitZero = SwitchReading::BitZero;

// Where two rows name one setting, the later wins.
constexpr RecordRow kFrontRecords[] = {
    {0, &S::renameBudget},
    {1, &S::renameInternalBuffers, kIsOne},
    {2, &S::setting028},
    {3, &S::setting024},
    {4, &S::setting025},
    {5, &S::recycleCacheEnable, kBitZero},
    {6, &S::primaryEscapeClearsFlag, kIsOne},
    {7, &S::presentDisplayFlag0, kBitZero},
    {8, &S::presentDisplayFlag1, kBitZero},
    {9, &S::setting149},
    {10, &S::skipRepeatedColorClears},
    {10, &S::skipRepeatedDepthClears},
    {11, &S::localDynamicBuffers},
    {12, &S::setting249},
    {13, &S::graphicsMaxAllocations},
    {15, &S::asyncCompileEnable, kIsOne},
    {16, &S::asyncCompileReordering},
    {17, &S::asyncCompileThreadCount},
    {18, &S::renameChunkSize},
    {21, &S::qualityLevelOverride},
    {23, &S::cpuVisibleConstantBytes},
    {25, &S::setting312},
    {26, &S::residencyMode, kIsOne},
    {27, &S::shaderPrecompileMode},
    {28, &S::setting160},
    {29, &S::setting165},
    {30, &S::setting121},
    {31, &S::setting313},
    {32, &S::setting045},
    {34, &S::setting183, kIsOne},
    {35, &S::blitLocking},
    {36, &S::setting311},
    {37, &S::chunkAdaptScale},
    {38, &S::copyChunkAdaptScale},
    {39, &S::stateTrackingEnable, kIsOne},
    {44, &S::localBudgetPercent},
    {46, &S::copyStagingBytes},
    {47, &S::shaderInstanceMode},
    {48, &S::matchPrimaryMode, kIsOne},
    {0x8001, &S::setting223},
    {0x8002, &S::setting213},
    {0x8003, &S::setting228},
    {0x8004, &S::setting241},
};

constexpr RecordRow kHardwareRecords[] = {
    {0x40000800, &S::setting439, kIsOne}, {0x40000801, &S::primitivesPerGroup},
    {0x40000802, &S::vertexReuseDepth},   {0x40000803, &S::readFragmentMasksInShaders},
    {0x40000804, &S::patchesPerGroup},    {0x40000805, &S::setting223},
    {0x40000806, &S::setting232, kIsOne}, {0x40000807, &S::setting160},
    {0x40000808, &S::setting158},         {0x4000080A, &S::onChipTessellationFactor},
    {0x4000080B, &S::setting405},         {0x4000080C, &S::setting397},
    {0x4000080D, &S::guardBandX},         {0x4000080E, &S::guardBandY},
    {0x4000080F, &S::setting432},         {0x40000810, &S::setting399},
    {0x40000811, &S::outOfOrderMode},
};

constexpr RecordRow kPlatformRecords[] = {{0x20001, &S::setting149}, {0x20002, &S::asyncCompileEnable, kIsOne}};

constexpr RecordRow kStrongRecords[] = {{20, &S::mlf, kIsOne}, {33, &S::ase, kIsOne}, {43, &S::astt, kIsOne}};

bool Apply(S& block, const AppProfile& profile, const RecordRow& row) {
  const std::optional<u32> value = profile.FindRecord(row.id);
  const auto store = [&]<typename T>(T S::*field) {
    if constexpr (std::is_same_v<T, bool>) {
      block.*field = AsSwitch(*value, row.reading);
    } else {
      block.*field = static_cast<T>(*value);
    }
  };
  if (value) std::visit(store, row.field);
  return value.has_value();
}

void ApplyAll(S& block, const AppProfile& profile, std::span<const RecordRow> rows) {
  for (const RecordRow& row : rows) Apply(block, profile, row);
}

void ApplyNumberedSettings(S& block, const AppProfile& profile, const ProcessorTopology& processors) {
  ApplyAll(block, profile, kFrontRecords);
  if (processors.ownVendor) Apply(block, profile, {40, &S::processPriorityClass});
  if (processors.Count(ProcessorCountKind(block.coreCountKind)) < 2) {
    block.setting212 = 0;
  } else {
    Apply(block, profile, {0x8000, &S::setting212});
  }
  if (const u32 value = profile.FindRecord(0x8005).value_or(0)) {
    block.setting216 = true;
    block.setting217 = value;
  }
}

void ApplyHardwareProfileRecords(S& block, const AppProfile& profile, const AdapterChipBlock& chip) {
  ApplyAll(block, profile, kHardwareRecords);
  if (Apply(block, profile, {0x40000809, &S::tessellationBufferCount})) {
    block.tessellationBufferCount = std::min(block.tessellationBufferCount, block.tessellationBufferCap);
  }
  if (kSmallFamily125.Contains(chip)) Apply(block, profile, {45, &S::primaryEscapeDisable});
}

void ApplyPlatformRecords(S& block, const AppProfile& profile, const ProcessorTopology& processors) {
  if (processors.Count(ProcessorCountKind::Cores) > 1) Apply(block, profile, {0x20000, &S::setting212});
  ApplyAll(block, profile, kPlatformRecords);
}

}  // namespace

void ApplyWeakProfileRecords(S& block, const AppProfile& profile, const ProcessorTopology& processors,
                             const AdapterCapsBlock& caps, const AdapterChipBlock& chip) {
  ApplyNumberedSettings(block, profile, processors);
  ApplyHardwareProfileRecords(block, profile, chip);
  if (caps.caps.Has(AdapterCap::DisplayEscapes)) ApplyPlatformRecords(block, profile, processors);
}

void ApplyStrongProfileRecords(S& block, const AppProfile& profile) {
  ApplyAll(block, profile, kStrongRecords);

  constexpr u32 kApplicationDecides = 0;
  constexpr u32 kRegistryDecides = 2;
  if (block.tessellationOption != kRegistryDecides) block.tessellation = kMaxTessellationFactor;
  if (block.tessellationOption == kApplicationDecides) Apply(block, profile, {24, &S::tessellation});
}

}  // namespace qor
