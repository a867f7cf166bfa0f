// From the vertices of a primitive to the quads that it covers.
#pragma once

#include <span>
#include <vector>

#include "host/gpu/command/registers.h"

namespace qor::gpu {

inline constexpr u32 kMaxSamples = 16, kQuadPixels = 4, kMaxParameters = 32;

struct Vertex {
  std::array<float, 4> position;
  std::array<float, 8> distances = {};
  u32 slice = 0;
  u32 viewport = 0;
  std::array<std::array<u32, 4>, kMaxParameters> parameters;
};

// The first vertex is the provoking one.
using Primitive = std::array<const Vertex*, 3>;

// The primitive of `size` vertices from `first`. A line's third corner, and a point's others, repeat the first.
inline Primitive PrimitiveAt(std::span<const Vertex> vertices, size_t first, u32 size) {
  return {&vertices[first], &vertices[first + (size > 1)], &vertices[first + (size > 2 ? 2 : 0)]};
}

// Its pixels are in reading order.
struct Quad {
  u32 x, y;
  std::array<u16, kQuadPixels> coverage;
};

struct ScreenPoint {
  double x, y;
};

// Within a pixel, whose corner is (0, 0).
ScreenPoint SamplePosition(const Registers& registers, u32 sample);
u32 RasterSamples(const Registers& registers);

// What the pixel stage needs of a primitive on the screen: a triangle, a line or a point.
class ScreenPrimitive {
 public:
  // What the primitive has at a point. The weights are those of its second and third vertex.
  struct Interpolants {
    std::array<double, 2> perspective;
    std::array<double, 2> linear;
    double z;
    double w;
  };

  virtual ~ScreenPrimitive() = default;

  // The quads with a covered sample, inside the scissors and the viewport.
  std::vector<Quad> Cover(const Registers& registers) const;
  virtual Interpolants At(ScreenPoint point) const = 0;
  // The steeper of the depth's slopes along x and y.
  double DepthSlope() const;
  virtual bool IsFrontFacing() const { return true; }

 protected:
  // Whether a sample at this place, in 256ths of a pixel, is covered.
  virtual bool Covers(i64 x, i64 y) const = 0;

  std::array<i64, 2> low_, high_;  // Around every covered sample, in 256ths of a pixel.
  u32 viewport_ = 0;
};

// A triangle on the screen: a primitive, or one of the pieces that clipping has made of it.
class Triangle final : public ScreenPrimitive {
 public:
  // Clips, projects and culls. A rectangle is the box around its three vertices.
  static std::vector<Triangle> SetUp(const Registers& registers, const Primitive& primitive, bool isRectangle);

  Interpolants At(ScreenPoint point) const override;
  bool IsFrontFacing() const override { return isFrontFacing_; }

 private:
  struct Corner {
    i64 x, y;  // In 256ths of a pixel.
    double z, w;
    std::array<double, 2> perspective, linear;
  };

  // Twice the signed area that the point spans with the edge opposite a corner.
  template <typename T>
  T Edge(u32 corner, T x, T y) const;
  bool Covers(i64 x, i64 y) const override;

  std::array<Corner, 3> corners_;  // Clockwise.
  bool isRectangle_;
  bool isFrontFacing_;
};

}  // namespace qor::gpu
