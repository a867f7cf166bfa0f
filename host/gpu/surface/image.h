// An image as its descriptor describes it.
#pragma once

#include <optional>

#include "common/descriptor_fields.h"
#include "host/gpu/surface/surface.h"

namespace qor::gpu {

// What the image instructions take a buffer's descriptor, or one of an invalid format, for: no image, of which loads
// read zeros.
inline constexpr HwImageType kNoImage = HwImageType::Buffer;

inline constexpr u32 kCubeFaces = 6;

// Levels count from the view's first, and slices of arrays too.
struct TexelCoord {
  u32 x = 0, y = 0, slice = 0, sample = 0, level = 0;
};

class Image {
 public:
  Image(Machine& machine, const std::array<u32, 8>& descriptor);

  bool IsMultisampled() const { return type >= HwImageType::Multisample2D; }
  // Not counting array slices and cube faces.
  u32 Dimensions() const {
    return type == HwImageType::Image3D ? 3 : type == HwImageType::Image1D || type == HwImageType::Array1D ? 1 : 2;
  }
  // The width, the height, and the depth or the number of the view's slices.
  std::array<u32, 3> Extent(u32 level) const;
  bool Contains(const TexelCoord& coord) const;

  // The coordinate must be inside. Texels are as stored: `selects` has not been applied.
  Texel Load(const TexelCoord& coord);
  void Store(const TexelCoord& coord, const Texel& texel);
  Element ReadElement(const TexelCoord& coord);
  void WriteElement(const TexelCoord& coord, const Element& element);

  HwImageType type;
  TexelFormat format;
  u32 selects;
  u32 levels;
  float minLod;

 private:
  // Gives the surface and the place in it.
  std::pair<Surface&, ElementCoord> Locate(const TexelCoord& coord);

  Machine& machine_;
  u64 address_;
  u32 width_;
  u32 firstLevel_;
  u32 firstSlice_;
  u32 viewSlices_;
  TiledImage layout_;
  u64 metadata_ = 0;
  bool alphaIsLast_;
  std::array<std::optional<Surface>, 16> surfaces_;
  std::array<u64, 16> levelOffsets_ = {};
};

}  // namespace qor::gpu
