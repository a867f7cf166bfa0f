// Builds a GPU's description from the kernel-mode driver's records.
#include "driver/formats/gpu_info.h"

namespace qor {
namespace {

ChunkAlignment InDwords(ChunkAlignment bytes) { return {bytes.start / 4, bytes.length / 4}; }

}  // namespace

HwlZuGpuInfo::HwlZuGpuInfo(const AdapterCapsBlock& caps, const AdapterChipBlock& block, const SettingsSource* registry,
                           u32 gpuIndex)
    : gpuFamily(caps.gpuFamily),
      chip(block.Id()),
      deviceId(block.deviceId),
      microcodeVersion(caps.microcodeVersion),
      renderBackendCount(caps.renderBackendCount),
      renderBackendMask(caps.renderBackendMask),
      timestampFrequency(block.timestampFrequency),
      maxGpuAddress(block.maxGpuAddress),
      minPitchAlignment(block.minPitchAlignment),
      graphicsChunkDwords(InDwords(block.ChunkAlignmentOf(AdapterChipBlock::kGraphicsEngine))),
      computeChunkDwords(InDwords(block.ChunkAlignmentOf(AdapterChipBlock::kComputeEngine))),
      copyChunkDwords(InDwords(block.ChunkAlignmentOf(AdapterChipBlock::kCopyEngine))),
      registers(&block.registers),
      registry(registry),
      gpuIndex(gpuIndex) {}

GpuFeatures HwlZuGpuInfo::Features() const {
  if (chip.family == ChipFamily::F110) return {.tiledResourceTier = 1, .featureLevelStep = 1};
  return {.minPrecision = chip.family == ChipFamily::F130,
          .tiledResourceTier = 2,
          .featureLevelStep = 2,
          .pagedTiles = true};
}

void HwlZuGpuInfo::GetSurfaceCaps(SurfaceCaps& caps) const {
  using enum SurfaceCap;
  const bool wideWord2 = chip.family == ChipFamily::F130 && chip.revision >= 20 && chip.revision <= 39;
  caps.maxMicroTiledWidth = 256;
  caps.maxMicroTiledHeight = 256;
  caps.word2 = wideWord2 ? 32u : 8u;
  const bool compressed = chip.family == ChipFamily::F130 || chip.family == ChipFamily::F135;
  caps.flags.Set(Generation5, chip.family == ChipFamily::F110);
  caps.flags.Set(Generation6, compressed || chip.family == ChipFamily::F120 || chip.family == ChipFamily::F125);
  caps.flags.Set(CompressedColor, compressed);
  caps.flags.Set(ThickVolumeRule, compressed);
}

u32 HwlZuGpuInfo::ChipKind() const {
  constexpr u32 kFirstFamilyKind = 10, kLaterFamilyKind = 52;
  if (chip.family == ChipFamily::F110) return kFirstFamilyKind;
  return kLaterFamilyKind | u32{chip.family == ChipFamily::F130};
}

}  // namespace qor
