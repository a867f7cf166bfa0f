// Sampling of an image: address modes, levels of detail and filters.
#pragma once

#include "host/gpu/surface/image.h"

namespace qor::gpu {

using Vector3 = std::array<double, 3>;

struct SamplePoint {
  Vector3 position = {};  // Normalised; on a cube, within the face.
  u32 slice = 0;
  std::array<i32, 3> offset = {};
  std::optional<float> reference;
  double lod = 0;  // Before the sampler's bias and limits.
  double lodFloor = 0;
  bool unnormalized = false;
};

class Sampler {
 public:
  Sampler(const Machine& machine, Image& image, const std::array<u32, 4>& descriptor);

  // From the change of the position for a step of one pixel in each direction.
  double LodOf(const Vector3& dx, const Vector3& dy) const;
  double BiasedLod(double lod) const { return lod + bias_; }
  double ClampedLod(double lod, double lodFloor = 0) const;

  Texel Sample(const SamplePoint& point);
  // One channel of the four texels that a linear filter would blend.
  Texel Gather(const SamplePoint& point, u32 channel);

 private:
  enum class AddressMode : u8 {
    Wrap,
    Mirror,
    Clamp,
    MirrorOnce,
    HalfBorder,
    MirrorOnceHalfBorder,
    Border,
    MirrorOnceBorder
  };
  enum class MipFilter : u8 { None, Point, Linear };
  enum class Reduction : u8 { Blend, Min, Max };
  using Index = std::array<i32, 3>;
  struct Footprint {
    Index first;
    Vector3 weights;  // Of the second texel along each axis.
  };
  class Accumulator;

  Footprint FootprintOf(const SamplePoint& point, u32 level, bool linear) const;
  u32 NearestLevel(double lod) const;
  Texel Fetch(const SamplePoint& point, const Index& index, u32 level);
  Texel FetchStored(const SamplePoint& point, const Index& index, u32 level);
  Texel FetchFromCube(u32 slice, const Index& index, u32 level);
  Texel BorderColor() const;
  void AddLevel(Accumulator& sum, const SamplePoint& point, u32 level, bool linear, double weight);

  const Machine& machine_;
  Image& image_;
  std::array<AddressMode, 3> modes_;
  u32 maxAnisotropy_;
  u32 compareOutcomes_;
  Reduction reduction_;
  double minLod_, maxLod_, bias_;
  u32 magFilter_, minFilter_;
  MipFilter mipFilter_;
  u32 borderType_, borderIndex_;
};

}  // namespace qor::gpu
