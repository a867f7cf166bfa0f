// Clipping, the viewport, culling, scissors and coverage by the top-left rule.
#include "host/gpu/graphics/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "host/gpu/graphics/clip_space.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

namespace raster_control = reg::raster_control;

// A point of a primitive, as the weights of its vertices.
using Weights = std::array<double, 3>;
// A function that is linear over a primitive, as its values at the vertices.
using Linear = std::array<double, 3>;

// The weights of a point add up to 1, so this is exact for constants as well as for positions and
// clip distances.
double Evaluate(const Linear& function, const Weights& point) {
  return function[0] * point[0] + function[1] * point[1] + function[2] * point[2];
}

template <typename Function>
Linear Over(const Primitive& primitive, Function function) {
  return {function(*primitive[0]), function(*primitive[1]), function(*primitive[2])};
}

// Keeps the part of the polygon where `distance` is not negative.
void Clip(std::vector<Weights>& polygon, const Linear& distance) {
  std::vector<Weights> kept;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Weights &from = polygon[i], &to = polygon[(i + 1) % polygon.size()];
    const double a = Evaluate(distance, from), b = Evaluate(distance, to);
    if (a >= 0) kept.push_back(from);
    // A new corner is made only where the edge strictly crosses the plane. An end at distance 0 is
    // already kept by the line above, and a crossing there would duplicate it. For distances 1 and
    // -3 the corner is a quarter of the way along.
    if ((a > 0 && b < 0) || (a < 0 && b > 0)) {
      const double t = a / (a - b);
      kept.push_back({std::lerp(from[0], to[0], t), std::lerp(from[1], to[1], t), std::lerp(from[2], to[2], t)});
    }
  }
  polygon = std::move(kept);
}

std::vector<Weights> ClipPrimitive(const Registers& registers, const Primitive& primitive, const Viewport& viewport) {
  std::vector<Weights> polygon = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (IsCulledByDistance(registers, primitive)) return {};
  // Each plane cuts what the previous ones left, and the corners remain weights of the original
  // three vertices. An empty polygon passes through the remaining planes unchanged.
  ForEachClipPlane(registers, viewport, [&](auto distance) { Clip(polygon, Over(primitive, distance)); });
  return polygon;
}

}  // namespace

u32 RasterSamples(const Registers& registers) {
  return std::min(1u << reg::multisample_control::kLog2CoverageSamples.Get(registers(ContextReg::MultisampleControl)),
                  kMaxSamples);
}

ScreenPoint SamplePosition(const Registers& registers, u32 sample) {
  // A lone sample sits at the pixel's centre, whatever the location registers hold.
  if (RasterSamples(registers) == 1) return {0.5, 0.5};
  using namespace reg::sample_locations;
  // One register holds the locations of four samples, as signed sixteenths from the pixel's
  // centre: -4 becomes 0.25.
  const u32 location = OfSample(sample).Get(registers(ContextReg::SampleLocations, sample / 4));
  return {0.5 + SignExtend(kX.Get(location), kX.count) / 16.0, 0.5 + SignExtend(kY.Get(location), kY.count) / 16.0};
}

// Clips to a polygon of vertex weights, projects its corners, then cuts it into a fan of triangles
// that are culled and wound one by one. The result is empty when nothing is left to draw.
std::vector<Triangle> Triangle::SetUp(const Registers& registers, const Primitive& primitive, bool isRectangle) {
  const u32 control = registers(ContextReg::RasterControl);
  if (reg::clip_control::kDiscardPrimitives.Get(registers(ContextReg::ClipControl))) return {};
  if (raster_control::kUsePolygonModes.Get(control)) Stop("wireframe drawing is not modelled");
  const Viewport viewport(registers, primitive[0]->viewport);
  // A rectangle keeps its three corners: it skips both the clip planes and the culling by
  // distance, and is bounded later by the scissors and the viewport in Cover.
  const std::vector<Weights> polygon = isRectangle ? std::vector<Weights>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}
                                                   : ClipPrimitive(registers, primitive, viewport);

  std::vector<Corner> corners;
  for (const Weights& point : polygon) {
    const auto component = [&](u32 i) {
      return Evaluate(Over(primitive, [&](const Vertex& v) -> double { return v.position[i]; }), point);
    };
    const double w = viewport.W(component(3));
    const auto project = [&](u32 axis) { return viewport.Project(axis, component(axis), w); };
    // One corner that can't be projected drops the whole primitive. The negated comparison catches
    // a NaN w too.
    if (!(w >= kSmallestW) || std::isnan(project(0) + project(1))) return {};
    // Clipping mixes the vertices in clip space, where the perspective weights are linear; the screen-space ones
    // follow from them by the vertices' w.
    corners.push_back({.x = Snap(project(0)),
                       .y = Snap(project(1)),
                       .z = project(2),
                       .w = w,
                       .perspective = {point[1], point[2]},
                       .linear = {point[1] * viewport.W(primitive[1]->position[3]) / w,
                                  point[2] * viewport.W(primitive[2]->position[3]) / w}});
  }

  std::vector<Triangle> triangles;
  // A fan around the first corner: five corners give three triangles, and fewer than three give
  // none.
  for (size_t i = 2; i < corners.size(); ++i) {
    Triangle triangle;
    triangle.corners_ = {corners[0], corners[i - 1], corners[i]};
    // Twice the signed area, positive when the corners run clockwise on a screen whose y grows
    // downwards.
    const i64 area = triangle.Edge(0, corners[0].x, corners[0].y);
    triangle.isFrontFacing_ = (area > 0) == bool(raster_control::kFrontIsClockwise.Get(control));
    const BitField culls = triangle.isFrontFacing_ ? raster_control::kCullFront : raster_control::kCullBack;
    // A triangle without area has no facing, and At would divide by 0. Rectangles are never culled
    // by facing.
    if (area == 0 || (!isRectangle && culls.Get(control))) continue;
    // Makes every stored triangle clockwise, so that Edge is positive inside. This has to follow
    // the facing test, which needs the original order. Each corner carries its own weights, so
    // swapping doesn't disturb interpolation.
    if (area < 0) std::swap(triangle.corners_[1], triangle.corners_[2]);
    std::tie(triangle.low_[0], triangle.high_[0]) = std::minmax({corners[0].x, corners[i - 1].x, corners[i].x});
    std::tie(triangle.low_[1], triangle.high_[1]) = std::minmax({corners[0].y, corners[i - 1].y, corners[i].y});
    triangle.viewport_ = primitive[0]->viewport;
    triangle.isRectangle_ = isRectangle;
    triangles.push_back(triangle);
  }
  return triangles;
}

template <typename T>
T Triangle::Edge(u32 corner, T x, T y) const {
  // The edge runs between the two other corners, so at its own corner the function equals twice
  // the area, and on the edge it is 0.
  const Corner &from = corners_[(corner + 1) % 3], &to = corners_[(corner + 2) % 3];
  return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
}

bool Triangle::Covers(i64 x, i64 y) const {
  // Half-open like the top-left rule, so adjoining rectangles don't both cover a sample on their
  // common edge.
  if (isRectangle_) return x >= low_[0] && x < high_[0] && y >= low_[1] && y < high_[1];
  for (u32 corner = 0; corner < 3; ++corner) {
    const Corner &from = corners_[(corner + 1) % 3], &to = corners_[(corner + 2) % 3];
    // Going clockwise, a left edge runs upwards and a top edge runs to the right.
    const bool isTopOrLeft = to.y < from.y || (to.y == from.y && to.x > from.x);
    // Coordinates are whole subpixels, so at least 1 means strictly inside. A sample exactly on an
    // edge shared by two triangles has the value 0 for both, and only the one for which it is a
    // top or left edge takes it.
    if (Edge(corner, x, y) < (isTopOrLeft ? 0 : 1)) return false;
  }
  return true;
}

std::vector<Quad> ScreenPrimitive::Cover(const Registers& registers) const {
  // The range of pixels, its end excluded. It may be generous, since Covers decides for each
  // sample; the scissors and the viewport below only narrow it.
  std::array<i64, 2> begin = {low_[0] / kSubpixels, low_[1] / kSubpixels};
  std::array<i64, 2> end = {high_[0] / kSubpixels + 1, high_[1] / kSubpixels + 1};
  const auto scissor = [&](ContextReg reg, u32 index) {
    for (u32 axis = 0; axis < 2; ++axis) {
      const BitField coordinate = axis == 0 ? reg::scissor::kX : reg::scissor::kY;
      begin[axis] = std::max<i64>(begin[axis], coordinate.Get(registers(reg, 2 * index)));
      end[axis] = std::min<i64>(end[axis], coordinate.Get(registers(reg, 2 * index + 1)));
    }
  };
  for (ContextReg reg : {ContextReg::ScreenScissor, ContextReg::WindowScissor, ContextReg::TargetScissor})
    scissor(reg, 0);
  if (reg::scan_control::kViewportScissors.Get(registers(ContextReg::ScanControl)))
    scissor(ContextReg::ViewportScissors, viewport_);
  // Positions that arrive on the screen have no viewport around them, only the scissors and the guard band.
  const Viewport viewport(registers, viewport_);
  for (u32 axis = 0; axis < 2 && !viewport.isPreTransformed; ++axis) {
    const auto bound = [&](double side) {
      // A pixel counts when its centre is at or past the low side and before the high side. A side
      // at 10.5 gives 10 for both: as the low side it lets pixel 10 in, as the high side it keeps
      // it out. The absolute scale allows for flipped viewports.
      return i64(std::ceil(
          std::fmin(std::fmax(viewport.offset[axis] + side * std::abs(viewport.scale[axis]), 0), kGuardBandPixels) -
          0.5));
    };
    begin[axis] = std::max(begin[axis], bound(-1));
    end[axis] = std::min(end[axis], bound(1));
  }

  const u32 samples = registers(ContextReg::SampleMask) & LowMask(RasterSamples(registers));
  std::vector<Quad> quads;
  // Quads start at even coordinates, so one at the border may reach outside the range; its pixels
  // there keep a coverage of 0.
  for (u32 top = AlignDown(u32(begin[1]), 2); top < end[1]; top += 2) {
    for (u32 left = AlignDown(u32(begin[0]), 2); left < end[0]; left += 2) {
      Quad quad{left, top, {}};
      for (u32 pixel = 0; pixel < kQuadPixels; ++pixel) {
        const i64 x = left + pixel % 2, y = top + pixel / 2;
        if (x < begin[0] || x >= end[0] || y < begin[1] || y >= end[1]) continue;
        for (u32 sample : SetBits(samples)) {
          const ScreenPoint at = SamplePosition(registers, sample);
          // Sample positions are multiples of a sixteenth of a pixel, so they are whole subpixels
          // and the conversion loses nothing.
          quad.coverage[pixel] |= Covers(i64((x + at.x) * kSubpixels), i64((y + at.y) * kSubpixels)) << sample;
        }
      }
      if (quad.coverage != decltype(quad.coverage){}) quads.push_back(quad);
    }
  }
  return quads;
}

ScreenPrimitive::Interpolants Triangle::At(ScreenPoint point) const {
  // Positive, because SetUp has dropped empty triangles and turned the rest clockwise.
  const double area = double(Edge(0, corners_[0].x, corners_[0].y));
  Interpolants at = {.z = corners_[0].z};
  double inverseW = 0;
  for (u32 i = 0; i < 3; ++i) {
    const Corner& corner = corners_[i];
    const double weight = Edge(i, point.x * kSubpixels, point.y * kSubpixels) / area;
    // Added as differences from the first corner, so that a triangle of constant depth gets
    // exactly that depth despite rounding in the weights.
    at.z += weight * (corner.z - corners_[0].z);
    inverseW += weight / corner.w;
    for (u32 k = 0; k < 2; ++k) {
      at.linear[k] += weight * corner.linear[k];
      // Only values divided by w are linear on the screen, so these sums are multiplied by the
      // interpolated w at the end.
      at.perspective[k] += weight / corner.w * corner.perspective[k];
    }
  }
  at.w = 1 / inverseW;
  for (double& weight : at.perspective) weight *= at.w;
  return at;
}

double ScreenPrimitive::DepthSlope() const {
  // Depth is linear over the screen, so the change across one pixel at the origin holds
  // everywhere, even if the primitive doesn't cover it.
  const double z = At({0, 0}).z;
  return std::max(std::abs(At({1, 0}).z - z), std::abs(At({0, 1}).z - z));
}

}  // namespace qor::gpu
