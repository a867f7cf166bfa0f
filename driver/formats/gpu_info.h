// The description of one GPU node that surface addressing and the Direct3D 12 objects work from.
#pragma once

#include <algorithm>

#include "common/flags.h"
#include "common/types.h"
#include "interface/adapter_info.h"

namespace qor {

class SettingsSource;

// What a GPU offers applications. An adapter offers the least that any of its GPUs does.
struct GpuFeatures {
  bool minPrecision = false;
  u32 tiledResourceTier = 0;
  u32 featureLevelStep = 0;  // above the lowest feature level
  bool pagedTiles = false;

  friend constexpr GpuFeatures Least(const GpuFeatures& a, const GpuFeatures& b) {
    return {a.minPrecision && b.minPrecision, std::min(a.tiledResourceTier, b.tiledResourceTier),
            std::min(a.featureLevelStep, b.featureLevelStep), a.pagedTiles && b.pagedTiles};
  }
};

enum class SurfaceCap : u32 {
  Generation5 = 1 << 0,
  Generation6 = 1 << 1,
  CompressedColor = 1 << 2,
  PagedTilesByDefault = 1 << 3,  // this and the next come from the DDI settings
  AddressEquations = 1 << 4,
  ThickVolumeRule = 1 << 5,  // set with CompressedColor
};
QOR_FLAGS(SurfaceCap)

// The chip's part in laying out surfaces.
struct SurfaceCaps {
  u32 maxMicroTiledWidth = 0;  // a surface within both is too small for macro tiles
  u32 maxMicroTiledHeight = 0;
  u32 word2 = 0;  // 32 on one chip, 8 on the others
  Flags<SurfaceCap> flags;
};

struct HwlZuGpuInfo {
  HwlZuGpuInfo() = default;
  // Keeps pointers into `block` and to `registry`.
  HwlZuGpuInfo(const AdapterCapsBlock& caps, const AdapterChipBlock& block, const SettingsSource* registry = nullptr,
               u32 gpuIndex = 0);

  u32 NodeMask() const { return 1u << gpuIndex; }
  GpuFeatures Features() const;
  // Fills in what the chip decides; the flags that come from elsewhere (the settings) are kept as `caps` holds them.
  void GetSurfaceCaps(SurfaceCaps& caps) const;
  // The description's code for the kind of chip: one for the first family and one for the later ones, the latter with
  // bit 0 set on family 130.
  u32 ChipKind() const;

  u32 gpuFamily = 0;
  ChipId chip;
  u32 deviceId = 0;
  u32 microcodeVersion = 0;
  u32 renderBackendCount = 0;
  u32 renderBackendMask = 0;
  u64 timestampFrequency = 0;
  u64 maxGpuAddress = 0;
  u32 minPitchAlignment = 0;
  ChunkAlignment graphicsChunkDwords{};
  ChunkAlignment computeChunkDwords{};
  ChunkAlignment copyChunkDwords{};
  const ChipRegisters* registers = nullptr;
  const SettingsSource* registry = nullptr;
  u32 gpuIndex = 0;
};

}  // namespace qor
