// The surface-addressing client that knows this GPU family's tiling registers.
#pragma once

#include "driver/device/surface_addressing_client.h"

namespace qor {

class HwlSurfaceAddressingClient final : public SurfaceAddressingClient {
 public:
  explicit HwlSurfaceAddressingClient(bool oldTileWords) : oldTileWords_(oldTileWords) {}

  u32 PackTileWord(u32 wide) const override;
  u32 UnpackTileWord(u32 compact) const override;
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
