// The defaults that follow from the chip, the adapter and the system.
#include <algorithm>

#include "common/bits.h"
#include "driver/formats/chip_config.h"
#include "driver/services/settings/setting_rules.h"
#include "platform/process.h"

namespace qor {
namespace {

using S = SettingsBlock;

constexpr BitField kPipeConfig{6, 5};
constexpr u64 kGibibyte = u64{1} << 30;
constexpr u32 kSegment3Bit = 1 << 2;

// What every served chip has. The defaults in the table leave these to the hardware layer.
constexpr bool S::*kHardwareFeatures[] = {
    &S::streamAccessOverride, &S::postFilterAllowed, &S::stateTrackingEnable, &S::setting149, &S::setting161,
    &S::setting164,           &S::setting172,        &S::setting174,          &S::setting175, &S::setting177,
    &S::setting178,           &S::setting181,        &S::setting182,          &S::setting185, &S::setting188,
    &S::setting189,           &S::setting191,        &S::setting192,          &S::setting298, &S::setting301,
    &S::setting302,           &S::setting306,        &S::setting307,          &S::setting308, &S::setting309,
    &S::residencyMode};

// A chip without a row keeps the table's defaults, and so does every number that its row lacks.
constexpr ChipConfig kDefaultChip{
    .engineCount = S{}.engineCount, .arraysPerEngine = S{}.arraysPerEngine, .tessellationBuffersPerEngine = 64};

const ChipConfig& ConfigOf(ChipId chip) {
  const ChipConfig* config = FindChipConfig(chip);
  return config ? *config : kDefaultChip;
}

void SetIfKnown(u32& setting, u32 value) {
  if (value != 0) setting = value;
}

// The first revisions of family 130 have one memory controller as the Direct3D 12 objects count them; the settings
// keep their default for them.
bool SetsMemoryControllerCount(ChipId chip) { return chip.family != ChipFamily::F130 || chip.revision > 19; }

// 0 for a code that names no configuration.
u32 PipeCountOf(u32 tileMode) {
  const u32 code = kPipeConfig.Get(tileMode);
  if (code <= 3) return 2;
  if (code <= 7) return 4;
  if (code <= 14) return 8;
  return code == 16 || code == 17 ? 16 : 0;
}

bool LacksBoundSizeAccounting(const AdapterChipBlock& chip) {
  constexpr u32 kDeviceIds[] = {0x6600, 0x6601, 0x6602, 0x6606, 0x6607, 0x6621, 0x6623, 0x6631};
  return chip.family == ChipFamily::F110 && (chip.revision >= 70 || std::ranges::count(kDeviceIds, chip.deviceId) != 0);
}

void ApplyRestrictedDefaults(S& block) {
  block.cpuCopies = true;
  block.threadSafeEnable = false;
  block.asyncCompileEnable = false;
  block.releaseQueueEnable = false;
  block.busyListEnable = false;
  block.setting212 = 0;
  block.setting311 = 0;
}

void ApplyGenerationDefaults(S& block) {
  if (block.oldPacketSet) block.setting162 = true;
  if (block.oldPacketSet || block.variantA) block.setting190 = true;
  if (block.newPacketSet) {
    if (block.variantA) block.shortImageDescriptors = true;
    block.setting405 = true;
    block.boundSizeAccounting = 2;
    if (block.variantB) {
      block.minPrecisionMode = 2;
      if (Bit<1>(block.readableMetadataKinds)) block.readFragmentMasksInShaders = true;
    }
  }
  if (block.variantB) block.vertexReuseDepth = 33;
}

void ApplyRevisionDefaults(S& block, const AdapterChipBlock& chip) {
  if (chip.family == ChipFamily::F125) block.setting433 = true;
  if (kSmallFamily125.Contains(chip)) block.vertexWaveLimit = 0;
  if (ChipRange{ChipFamily::F125, 129, 160}.Contains(chip)) block.depthCompressionKinds = 7;
  if (kLargeFamily120.Contains(chip)) {
    block.setting180 = true;
    block.vertexWaveLimit = 32;
    block.setting433 = true;
  }
}

}  // namespace

void ComputeChipConfig(S& block, ChipId chip) {
  const ChipConfig& config = ConfigOf(chip);
  block.oldPacketSet = config.Has(ChipTrait::OldPacketSet);
  block.smallOldChip = config.Has(ChipTrait::SmallOldChip);
  block.variantA = config.Has(ChipTrait::VariantA);
  block.variantB = config.Has(ChipTrait::WriteBackCache);
  block.newPacketSet = config.Has(ChipTrait::NewPacketSet);
  block.wideShaderAddresses = config.Has(ChipTrait::WideShaderAddresses);
  block.setting491 = config.Has(ChipTrait::Trait7);
  block.restrictedHierDepth = config.Has(ChipTrait::RestrictedHierDepth);
  block.setting498 = config.Has(ChipTrait::Trait9);

  block.engineCount = config.engineCount;
  block.arraysPerEngine = config.arraysPerEngine;
  block.tessellationBufferCap = config.TessellationBufferCap();
  SetIfKnown(block.unitsPerArray, config.unitsPerArray);
  if (SetsMemoryControllerCount(chip)) SetIfKnown(block.memoryControllerCount, config.memoryControllerCount);
  SetIfKnown(block.cacheBlockCount, config.cacheBlockCount);
  SetIfKnown(block.geometryWavesPerEngine, config.geometryWavesPerEngine);
  SetIfKnown(block.geometryTableDepth, config.geometryTableDepth);
  SetIfKnown(block.geometryPrimitiveDepth, config.geometryPrimitiveDepth);
  SetIfKnown(block.unitTessellationBufferCap, config.UnitTessellationBufferCap());
}

void ApplyAdapterConfig(S& block, const AdapterCapsBlock& caps, const AdapterChipBlock& chip) {
  const ChipRegisters& registers = chip.registers;
  SetIfKnown(block.pipeCount, PipeCountOf(registers.tileModes[0]));
  block.maxActiveUnitsPerArray = ConfigOf(chip.Id()).WidestArray(registers.activeUnitMasks);
  if (caps.caps.Has(AdapterCap::Restricted)) {
    block.renderBackendCount = registers.engineCount * registers.backendsPerEngine;
    block.renderBackendMask = LowMask(block.renderBackendCount);
  } else {
    block.renderBackendCount = caps.renderBackendCount;
    block.renderBackendMask = caps.renderBackendMask;
  }
}

void ApplyFeatureDefaults(S& block, const AdapterCapsBlock& caps, const AdapterChipBlock& chip) {
  if (caps.caps.Has(AdapterCap::Restricted)) ApplyRestrictedDefaults(block);
  for (bool S::*feature : kHardwareFeatures) block.*feature = true;
  block.setting173 = 1;
  block.typedUavDeclMode = 1;
  block.localDynamicBuffers = 1;
  block.graphicsMaxCommandBytes0 = 0x20000;
  block.graphicsMaxCommandBytes1 = 0x10000;
  block.memoryMoverMaxBytes = 0x100000;
  if (!LacksBoundSizeAccounting(chip)) block.boundSizeAccounting = 1;
  ApplyGenerationDefaults(block);
  ApplyRevisionDefaults(block, chip);
}

void ApplyAdapterInfoDefaults(S& block, const AdapterCapsBlock& caps, const AdapterChipBlock& chip) {
  block.segment3Targets = caps.memoryCaps.Has(MemoryCap::Bit8);
  if (!caps.memoryCaps.Has(MemoryCap::Segment3)) block.allowedSegments &= ~kSegment3Bit;
  block.setting128 = caps.word528;
  if (!caps.caps.Has(AdapterCap::Bit9)) block.streamAccessOverride = false;
  if (caps.caps.Has(AdapterCap::Restricted)) block.extraEngineEnable = false;

  const u64 memorySize = LocalMemorySize(caps, chip);
  if (memorySize >= kGibibyte) block.textureSegments = 0x4312;
  if (memorySize > kGibibyte) block.postFilterMode = true;
  if (chip.linkedGpuCount > 1) {
    block.flushAfterUpload = false;
    block.remapAfterUpload = true;
  }

  if (platform::EnvironmentVariable("QOR_QLT_GPU_SHADER_DBG")) block.shaderDebugEnable = true;
  if (!platform::IsOsVersionAtLeast(6, 2)) block.displayFeaturesEnable = false;
  if (block.boundSizeAccounting == 2) block.recordSampleSites = true;
}

}  // namespace qor
