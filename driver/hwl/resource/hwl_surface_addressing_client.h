// The surface-addressing client that knows this GPU family's tiling registers.
#pragma once

#include "driver/device/surface_addressing_client.h"

namespace qor {

class HwlSurfaceAddressingClient final : public SurfaceAddressingClient {
 public:
  explicit HwlSurfaceAddressingClient(bool oldTileWords) : oldTileWords_(oldTileWords) {}

  u32 PackTileWord(u32 wide) const override;
  u32 UnpackTileWord(u32 compact) const override;
  // The library's tile index of a tile word's shape in `mode`; 0 without a library.
  i32 TileIndexOfTileWord(u32 tileWord, TileMode mode) const override;
  // Writes the shape of a pair of table entries into bits 0-27 of the tile word, and answers their mode.
  DriverTileMode ComputeTileWord(i32 tileIndex, i32 macroModeIndex, u32& tileWord) const override;
  // The layered road's resources are laid out linearly, and a linear layout has no macro tiles to describe.
  HResult ComputeResourceLayout(Resource&, u32, u32& tileWord) override {
    tileWord = 0;
    return HResult::Ok;
  }

 private:
  void FillCreateConfig(const AdapterChipBlock& chip, SurfaceAddressingCreateInput& input) const override;

  const bool oldTileWords_;
};

}  // namespace qor
