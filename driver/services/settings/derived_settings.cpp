// The rules that tie settings to each other. Their order matters: later ones read what earlier ones wrote.
#include <algorithm>
#include <limits>

#include "driver/services/settings/setting_rules.h"
#include "driver/services/system/processors.h"

namespace qor {
namespace {

using S = SettingsBlock;

constexpr u32 kMaxFrameLatency = 3;

void DeriveImageQuality(S& block) {
  if (block.aaf >= 1 && block.aaf <= 3) block.setting023 = 2;
  if (block.setting023 == 1) block.aaf = 0;
  if (!(block.tessellation < kMaxTessellationFactor)) block.tessellation = kMaxTessellationFactor;
}

void DeriveThreading(S& block, const ProcessorTopology& processors) {
  if (block.setting183) {
    block.setting212 = 0;
    block.asyncCompileEnable = false;
    block.primaryEscapeDisable = true;
  }
  if (block.setting212 == 0 || !block.setting232) return;
  for (u32* affinity : {&block.setting236, &block.setting237, &block.setting238}) {
    if (*affinity == 0) *affinity = u32(processors.OneProcessorPerCoreMask());
  }
  block.setting233 = 2;
  block.setting235 = -1;
}

void DeriveDisplay(S& block) {
  if (!block.displayFeaturesEnable) block.stereoEnable = block.setting051 = block.outputModeQueryEnable = false;
  block.frameLatency = block.contextKind == 2 ? 0 : std::min(block.frameLatency, kMaxFrameLatency);
}

void DeriveMetadata(S& block) {
  if (block.cpuCopies) block.hierDepthEnable = block.fragmentMaskEnable = false;
  if (!block.hierDepthEnable) {
    block.setting338 = block.hierDepthZones = block.hierStencilEnable = false;
    block.stencilCompressionEnable = block.fastDepthClearEnable = false;
    block.setting345 = 0;
  }
  if (!block.fragmentMaskEnable) block.fastColorClearEnable = block.readFragmentMasksInShaders = false;
  if (!block.variantB || !block.stateTrackingEnable) block.readableMetadataKinds = 0;
  if (!block.variantB || !block.fragmentMaskEnable) block.colorCompressionKinds = 0;
}

void DeriveShaderOptions(S& block) {
  if (block.readFragmentMasksInShaders) block.msaaLoadMode = 2;
  if (block.setting439) block.multiplyMode = 2;
  if (block.astt) block.translatorStageMode = 1;
  if (block.ase) block.translatorStageMode = 2;
  if (block.translatorStageMode != 0 || !block.readFragmentMasksInShaders) block.setting164 = false;
  if (block.newPacketSet && !block.shortImageDescriptors)
    block.msaaLoadResourceLimit = std::min(block.msaaLoadResourceLimit, 16u);
  // The address of readable metadata is in the last word of an image descriptor.
  if (block.readableMetadataKinds != 0) block.shortImageDescriptors = false;
}

void DeriveTessellation(S& block, const AdapterChipBlock& chip) {
  if (block.patchesPerGroup == 0) block.patchesPerGroup = S{}.patchesPerGroup;
  if (block.onChipTessellationLimit == 0) block.onChipTessellationFactor = -std::numeric_limits<float>::infinity();
  if (block.maxTessellationBuffers && block.tessellationBufferCount > 0)
    block.tessellationBufferCount = block.tessellationBufferCap;
  if (kLargeFamily120.Contains(chip) && block.tessellationBufferCount > 256 && block.tessellationBufferShift == 0) {
    block.tessellationBufferShift = 1;
  }
  block.tessellationBufferDwords = S{}.tessellationBufferDwords >> (block.tessellationBufferShift % 32);
}

}  // namespace

void DeriveSettings(S& block, const ProcessorTopology& processors) {
  DeriveImageQuality(block);
  if (block.systemMemoryLayerEnable || block.contextKind != 0) block.queriesAnswerAtOnce = true;
  if (block.extendedPipelineMode == 1) block.maxInterfaceLevel = std::max(block.maxInterfaceLevel, 3u);
  if (block.setting013) {
    block.cpuCopies = true;
    block.streamKind2Enable = false;
  }
  if (block.cpuCopies) block.cpuUploads = true;
  if (!block.hardwareCountersEnable) block.profileBlits = false;
  if (block.setting194 && !block.setting208) block.chunkAdaptScale = block.copyChunkAdaptScale = 0;
  if (block.stateTrackingEnable) block.blitViewFormats = true;
  DeriveThreading(block, processors);
  DeriveDisplay(block);
}

void DeriveHardwareSettings(S& block, const AdapterChipBlock& chip) {
  DeriveMetadata(block);
  DeriveShaderOptions(block);
  DeriveTessellation(block, chip);
  if (block.replayStateEachDraw) block.allStagesAlwaysDirty = block.allBindingsAlwaysDirty = true;
  if (block.stateShadowingMode == 1) block.preambleReserveMode = block.chunkAdaptScale = block.copyChunkAdaptScale = 0;
  if (!block.newPacketSet) block.setting405 = block.setting407 = false;
  if (block.engineCount < 2 || !(kLargeFamily120.Contains(chip) || block.variantB)) block.outOfOrderMode = 0;
}

}  // namespace qor
