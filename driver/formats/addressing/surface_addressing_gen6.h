// Surface addressing for chip families 120 to 135, where the size of a micro tile selects a macro mode.
#pragma once

#include "driver/formats/addressing/surface_addressing.h"

namespace qor {

// Supplies the chip-specific choices that the shared layout code of SurfaceAddressing asks for
// while it handles one request. ComputeSurfaceInfo has an unsupported mode replaced before any
// layout, LayOut then asks for a tile index, and Pad ends with the padding for compression. These
// hooks are const and work on the request, result or entry handed to them; DecodeTables is the one
// override that may change the object.
class SurfaceAddressingGen6 final : public SurfaceAddressing {
 public:
  explicit SurfaceAddressingGen6(const SurfaceAddressingCreateInput& input);

  u64 MaxBaseAlignment() const override;
  u32 Generation() const override { return 6; }

 private:
  bool DecodeTables(const TilingConfig& config) override;
  u32 MaxSamples() const override { return 8; }
  bool MatchesMacroEntry(const TileModeTableEntry& entry, const TileInfo& info, bool isHint) const override;
  void ReplaceUnsupportedMode(SurfaceInfoRequest& request) const override;
  void ChooseTileIndex(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const override;
  bool HasLargeFixedMetadataBlock(u32 pipeConfig) const override;
  // The entry is a mutable reference, so ComputeSurface passes a copy of the table's entry, not
  // the entry itself.
  i32 ChooseMacroMode(TileModeTableEntry& entry, Flags<SurfaceFlag> flags, u32 bits, u32 fragments) const override;
  bool ApplyMacroMode(TileModeTableEntry& entry, i32 macroModeIndex, u32 bits) const override;
  void PadPitchForCompression(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const override;
  void ChooseFragmentMaskTiling(const FragmentMaskInfoRequest& mask, SurfaceInfoRequest& request,
                                SurfaceInfoResult& result) const override;
  bool HasColorCompression() const override { return hasColorCompression_; }

  u32 TileSplitOf(const TileModeTableEntry& entry, u32 bits) const;
  u32 MacroTileBytes(i32 tileIndex, const SurfaceInfoRequest& request) const;
  MicroTileType ChooseMicroType(const SurfaceInfoRequest& request) const;
  i32 IndexForSurface(const SurfaceInfoRequest& request, MicroTileType type) const;
  bool StaysTextureCompatible(const SurfaceInfoRequest& request, const SurfaceInfoResult& result) const;

  const bool hasColorCompression_;
  const bool lacksThickOrder_;   // Thick modes use the thin element order.
  bool hasThinVolumes_ = false;  // They may, at least.
  // Check an index against kNoMacroMode, which is -1, before it is used here.
  std::array<TileInfo, kMacroModeTableSize> macroModes_{};
};

}  // namespace qor
