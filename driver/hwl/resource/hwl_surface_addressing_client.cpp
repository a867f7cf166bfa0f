// The chip's tiling configuration, and the newer chips' form of the compact tile word.
#include "driver/hwl/resource/hwl_surface_addressing_client.h"

#include "common/bits.h"
#include "driver/formats/layout/gpu_addressing.h"

namespace qor {
namespace {

constexpr BitField kMacroShape{0, 16};  // the same in both forms
constexpr BitField kWideSecondSplit{16, 4}, kWideTypeAndPipes{20, 8};
constexpr BitField kCompactTypeAndPipes{16, 8}, kCompactSecondSplit{24, 4};

}  // namespace

u32 HwlSurfaceAddressingClient::PackTileWord(u32 wide) const {
  if (oldTileWords_) return SurfaceAddressingClient::PackTileWord(wide);
  return kMacroShape(wide) | kCompactSecondSplit(kWideSecondSplit.Get(wide)) |
         kCompactTypeAndPipes(kWideTypeAndPipes.Get(wide));
}

u32 HwlSurfaceAddressingClient::UnpackTileWord(u32 compact) const {
  if (oldTileWords_) return SurfaceAddressingClient::UnpackTileWord(compact);
  return kMacroShape(compact) | kWideSecondSplit(kCompactSecondSplit.Get(compact)) |
         kWideTypeAndPipes(kCompactTypeAndPipes.Get(compact));
}

void HwlSurfaceAddressingClient::FillCreateConfig(const AdapterChipBlock& chip,
                                                  SurfaceAddressingCreateInput& input) const {
  FillTilingConfig(chip.registers, input);
}

}  // namespace qor
