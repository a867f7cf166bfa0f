// Points and lines on the screen.
#pragma once

#include <optional>

#include "host/gpu/graphics/rasterizer.h"

namespace qor::gpu {

// A point: the square of the programmed size around its vertex, left and top edges included. Every pixel takes the
// vertex's values.
class Square final : public ScreenPrimitive {
 public:
  // Empty when the point lies outside a clip plane.
  static std::optional<Square> SetUp(const Registers& registers, const Vertex& vertex);

  Interpolants At(ScreenPoint point) const override;

 private:
  bool Covers(i64 x, i64 y) const override;

  double z_, w_;
};

// A line, drawn by the diamond-exit rule: it covers a sample when it leaves the sample's diamond (the points nearer
// than half a pixel in x plus y, with its top and left corners), so that lines that meet draw their meeting point once.
class Segment final : public ScreenPrimitive {
 public:
  // Clipped to what is drawn; empty when nothing is.
  static std::optional<Segment> SetUp(const Registers& registers, const Vertex& from, const Vertex& to);

  Interpolants At(ScreenPoint point) const override;

 private:
  // An end of what is left after clipping, with the weights of the second vertex there.
  struct End {
    i64 x, y;  // In 256ths of a pixel.
    double z, w;
    double perspective, linear;
  };

  bool Covers(i64 x, i64 y) const override;

  std::array<End, 2> ends_;
};

}  // namespace qor::gpu
