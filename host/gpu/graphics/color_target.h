// A bound colour target: blending, and writing in its format and tiling.
#pragma once

#include <optional>

#include "host/gpu/command/registers.h"
#include "host/gpu/surface/surface.h"

namespace qor::gpu {

inline constexpr u32 kColorTargets = 8;

class ColorTarget {
 public:
  // None if the slot is empty. Expands the fast clears that are pending in the view.
  static std::optional<ColorTarget> Bind(Machine& machine, const Registers& registers, u32 index);

  // The slice counts from the view's first. `second` is the second source of the blend.
  void Write(ElementCoord coord, const Texel& color, const Texel& second);
  // Writes the mean of the samples of a pixel of `source`.
  void Resolve(const ColorTarget& source, ElementCoord coord);

 private:
  using Color = std::array<float, 4>;

  ColorTarget(Machine& machine, const Registers& registers, u32 index);
  void ExpandFastClears(Memory& memory);
  // Every sample is stored in its own fragment: a written sample's number in the fragment mask becomes its own.
  std::optional<TiledSurface> FragmentMaskLayout();
  void KeepOwnFragment(const ElementCoord& coord);
  // The metadata base registers carry the target's swizzle in their low bits, as its own base does.
  u64 MetadataAddress(reg::ColorField field) const;
  bool Place(ElementCoord& coord) const;
  Texel Blend(const Texel& source, const Texel& second, const Texel& destination) const;
  u32 Register(reg::ColorField field, u32 word = 0) const;

  const Registers& registers_;
  u32 index_;
  TexelFormat format_;
  u32 selects_;
  u32 firstSlice_, lastSlice_;
  Surface surface_;
  u64 swizzle_;  // the swizzle bits of the target's base address
  // Of a target whose fragments are compressed: each pixel's fragment numbers, `numberBits` for each sample.
  std::optional<Surface> fragmentMask_;
  u32 numberBits_ = 0;
  u32 coverageSamples_ = 1;
};

}  // namespace qor::gpu
