// How the modelled GPUs tile their surfaces: the register values that the kernel stand-in reports to the driver, and
// the addresses that follow from them for the software GPU.
#pragma once

#include <optional>

#include "driver/formats/addressing/surface_addressing.h"
#include "host/gpu/tile_config.h"

namespace qor::gpu {

// One mip level, as a descriptor or the registers of a target give it.
struct TiledSurface {
  i32 tileIndex = kLinearTileIndex;
  u32 pitch = 0;   // Elements.
  u32 height = 0;  // Rows of elements, padded.
  u32 bitsPerElement = 0;
  u32 slices = 1;
  u32 samples = 1;
  u32 swizzle = 0;  // The combined bank and pipe swizzle.
};

struct MipLevel {
  TiledSurface surface;
  u64 offset = 0;  // From the base address of the image.
  u64 size = 0;    // Of all slices.
};

// A whole image. Its base level's height and slices need not be padded.
struct TiledImage {
  TiledSurface base;
  u32 pixelHeight = 0;
  u32 blockSize = 1;  // Pixels along each side of an element: 4 for compressed formats.
  bool isVolume = false;
  bool isCube = false;
  bool hasMips = false;     // Every level, the first too, is padded to powers of two.
  bool hasStencil = false;  // A depth plane whose small levels are padded to suit a stencil plane.
};

class Tiling {
 public:
  Tiling(u32 chipFamily, u32 chipRevision);

  // For `addresser->Address({x, y, slice, sample})`. Nothing if the GPU cannot address such a surface.
  std::optional<ElementAddresser> Addresser(const TiledSurface& surface) const;

  // Where a level lies in its image, and how it is padded and tiled.
  std::optional<MipLevel> Level(const TiledImage& image, u32 level) const;

  const SurfaceAddressing& Addressing() const { return *addressing_; }

 private:
  SurfaceAddressing::Handle addressing_;
};

}  // namespace qor::gpu
