// Surface addressing for chip family 110, whose tile-mode table holds the shape of the macro tiles itself.
#pragma once

#include "driver/formats/addressing/surface_addressing.h"

namespace qor {

// Answers the base class's questions about tiling from a single decoded table. DecodeTables must
// fill that table before ChooseTileIndex, MaxBaseAlignment or MatchesMacroEntry can give useful
// answers; afterwards it is only read. ChooseMacroMode keeps its base-class default, so no
// macro-mode index arises here, and neither pitch padding for compression nor fragment-mask tiling
// does anything.
class SurfaceAddressingGen5 final : public SurfaceAddressing {
 public:
  explicit SurfaceAddressingGen5(const SurfaceAddressingCreateInput& input);

  u64 MaxBaseAlignment() const override;
  u32 Generation() const override { return 5; }

 private:
  bool DecodeTables(const TilingConfig& config) override;
  u32 MaxSamples() const override { return 16; }
  bool MatchesMacroEntry(const TileModeTableEntry& entry, const TileInfo& info, bool isHint) const override;
  void ReplaceUnsupportedMode(SurfaceInfoRequest& request) const override;
  void ChooseTileIndex(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const override;
  bool HasLargeFixedMetadataBlock(u32 pipeConfig) const override;
  void ApplyLinearDefault(TileModeTableEntry& entry) const override;
  TileMode ThinnerMode(TileMode mode, u32 slices) const override;
  void AlignPagedSurface(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const override;
};

}  // namespace qor
