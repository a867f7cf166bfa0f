// Clipping, projection and coverage of points and lines.
#include "host/gpu/graphics/points_and_lines.h"

#include <cmath>

#include "host/gpu/graphics/clip_space.h"
#include "host/gpu/stop.h"

namespace qor::gpu {
namespace {

// With 256 subpixels to the pixel these are 16 and 128, so the edge and diamond tests below work
// in whole numbers.
constexpr i64 kSixteenth = kSubpixels / 16, kHalfPixel = kSubpixels / 2;

// The place on the screen is snapped to subpixels, because coverage must be exact; depth and w
// stay unrounded for interpolation.
struct Projected {
  i64 x, y;
  double z, w;
};

// Empty when the position can't be put on the screen. The negated comparison also rejects a w that
// is NaN, and the sum of x and y is NaN as soon as one of them is, so Snap never gets a NaN.
std::optional<Projected> Project(const Viewport& viewport, const std::array<double, 4>& position) {
  const double w = viewport.W(position[3]);
  const auto project = [&](u32 axis) { return viewport.Project(axis, position[axis], w); };
  if (!(w >= kSmallestW) || std::isnan(project(0) + project(1))) return {};
  return Projected{Snap(project(0)), Snap(project(1)), project(2), w};
}

std::array<double, 4> PositionOf(const Vertex& vertex) {
  return {vertex.position[0], vertex.position[1], vertex.position[2], vertex.position[3]};
}

// The diamond of a sample, relative to the sample: its inside and two of its corners.
bool IsInDiamond(i64 dx, i64 dy) {
  // The offsets run from the sample to the point. (64, 63) is inside, as its sum is 127; (64, 64)
  // lies on an edge and is outside. With y growing downwards, the two corners that count are the
  // top and the left one.
  return std::abs(dx) + std::abs(dy) < kHalfPixel || (dx == 0 && dy == -kHalfPixel) || (dx == -kHalfPixel && dy == 0);
}

}  // namespace

std::optional<Square> Square::SetUp(const Registers& registers, const Vertex& vertex) {
  if (reg::clip_control::kDiscardPrimitives.Get(registers(ContextReg::ClipControl))) return {};
  const std::array primitive = {&vertex};
  if (IsCulledByDistance(registers, primitive)) return {};
  const Viewport viewport(registers, vertex.viewport);
  bool isInside = true;
  // The centre alone decides: a point whose centre is outside a plane vanishes whole, even if its
  // square would reach inside. A distance of exactly 0 is kept, and NaN is not.
  ForEachClipPlane(registers, viewport, [&](auto distance) { isInside &= distance(vertex) >= 0; });
  if (!isInside) return {};
  const std::optional<Projected> centre = Project(viewport, PositionOf(vertex));
  if (!centre) return {};

  const u32 size = registers(ContextReg::PointSize);
  // The registers hold half the size in sixteenths of a pixel. A field of 8 gives 128 subpixels to
  // each side, a square one pixel wide.
  const i64 halfWidth = i64{reg::point_size::kHalfWidth.Get(size)} * kSixteenth,
            halfHeight = i64{reg::point_size::kHalfHeight.Get(size)} * kSixteenth;
  Square square;
  square.low_ = {centre->x - halfWidth, centre->y - halfHeight};
  square.high_ = {centre->x + halfWidth, centre->y + halfHeight};
  square.viewport_ = vertex.viewport;
  square.z_ = centre->z;
  square.w_ = centre->w;
  return square;
}

// The right and bottom edges are left out, so squares that share an edge don't both cover a sample
// on it, and a size of 0 covers nothing.
bool Square::Covers(i64 x, i64 y) const { return x >= low_[0] && x < high_[0] && y >= low_[1] && y < high_[1]; }

ScreenPrimitive::Interpolants Square::At(ScreenPoint) const {
  // Zero weights for the second and third vertex leave everything to the first.
  return {.perspective = {}, .linear = {}, .z = z_, .w = w_};
}

std::optional<Segment> Segment::SetUp(const Registers& registers, const Vertex& from, const Vertex& to) {
  if (reg::clip_control::kDiscardPrimitives.Get(registers(ContextReg::ClipControl))) return {};
  if (reg::line_control::kExpandWidth.Get(registers(ContextReg::LineControl)))
    Stop("wide and multisampled lines are not modelled");
  const std::array primitive = {&from, &to};
  if (IsCulledByDistance(registers, primitive)) return {};
  const Viewport viewport(registers, from.viewport);

  // The part of the line that is kept, by the weight of its second vertex.
  double first = 0, last = 1;
  // The distance is linear in the weight and reaches 0 at a / (a - b): with a = -1 and b = 3 the
  // kept part starts at 0.25. If both ends are outside, the range becomes 1 to 0, and it stays
  // empty because later planes only narrow it.
  ForEachClipPlane(registers, viewport, [&](auto distance) {
    const double a = distance(from), b = distance(to);
    if (a < 0 && b < 0) first = 1, last = 0;
    if (a < 0 && b >= 0) first = std::max(first, a / (a - b));
    if (a >= 0 && b < 0) last = std::min(last, a / (a - b));
  });
  if (first > last) return {};

  Segment segment;
  segment.viewport_ = from.viewport;
  for (u32 i = 0; i < 2; ++i) {
    const double weight = i == 0 ? first : last;
    std::array<double, 4> position;
    for (u32 c = 0; c < 4; ++c) position[c] = std::lerp(double(from.position[c]), double(to.position[c]), weight);
    const std::optional<Projected> end = Project(viewport, position);
    if (!end) return {};
    // The screen's weight is the clip-space weight scaled by the second vertex's w over the w
    // here. With w of 3 and 1 at the vertices, a cut at weight 0.5 has w 2 and a linear weight of
    // 0.25.
    segment.ends_[i] = {end->x, end->y, end->z, end->w, weight, weight * viewport.W(to.position[3]) / end->w};
  }
  const auto& [a, b] = segment.ends_;
  // Tested after snapping, since At divides by the squared length.
  if (a.x == b.x && a.y == b.y) return {};
  // A covered sample can lie up to half a pixel from the line, so the box grows by that much.
  segment.low_ = {std::min(a.x, b.x) - kHalfPixel, std::min(a.y, b.y) - kHalfPixel};
  segment.high_ = {std::max(a.x, b.x) + kHalfPixel, std::max(a.y, b.y) + kHalfPixel};
  return segment;
}

// |dx| + |dy| is convex along the line and bends only where dx or dy is 0, so the nearest point of the line to the
// sample in that measure is an end or one of those two.
bool Segment::Covers(i64 x, i64 y) const {
  const auto& [a, b] = ends_;
  // The end goes first: a line that stops inside the diamond never leaves it, even if it also
  // started there. Past this test, a start inside is enough.
  if (IsInDiamond(b.x - x, b.y - y)) return false;
  if (IsInDiamond(a.x - x, a.y - y)) return true;
  const std::array<i64, 2> start = {a.x - x, a.y - y}, step = {b.x - a.x, b.y - a.y};
  for (u32 axis = 0; axis < 2; ++axis) {
    const u32 other = 1 - axis;
    // Skips the axis unless the line reaches the sample's coordinate on it between its ends.
    if (step[axis] == 0 || -start[axis] * step[axis] < 0 || std::abs(start[axis]) > std::abs(step[axis])) continue;
    // The other coordinate at that point, multiplied by the step to avoid a division. For start
    // (-256, 64) and step (512, 0) it is 32768, below 128 * 512, so the sample is covered.
    const i64 across = start[other] * step[axis] - start[axis] * step[other];
    if (std::abs(across) < kHalfPixel * std::abs(step[axis])) return true;
  }
  const i64 length = step[0] * step[0] + step[1] * step[1];
  // The test above is strict and misses a line that only touches the top or left corner. The
  // corner is on the line when the cross product is 0, and between the ends when the dot product
  // is within the squared length.
  for (const auto& [cx, cy] : {std::pair<i64, i64>{0, -kHalfPixel}, {-kHalfPixel, 0}}) {
    const i64 tx = start[0] - cx, ty = start[1] - cy;
    const i64 along = -(tx * step[0] + ty * step[1]);
    if (tx * step[1] - ty * step[0] == 0 && along >= 0 && along <= length) return true;
  }
  return false;
}

// The pixel takes the values of the point of the line nearest to it. Between the ends the perspective weight follows
// from the screen's by their w.
ScreenPrimitive::Interpolants Segment::At(ScreenPoint point) const {
  const auto& [a, b] = ends_;
  const double dx = double(b.x - a.x) / kSubpixels, dy = double(b.y - a.y) / kSubpixels;
  // Not clamped, so a point beyond an end extrapolates, and depth stays linear over the whole
  // screen as DepthSlope expects.
  const double t =
      ((point.x - double(a.x) / kSubpixels) * dx + (point.y - double(a.y) / kSubpixels) * dy) / (dx * dx + dy * dy);
  const double inverseW = (1 - t) / a.w + t / b.w;
  // With w of 1 and 3 at the ends, halfway on the screen is a quarter of the way in clip space.
  const double between = t / b.w / inverseW;
  return {.perspective = {std::lerp(a.perspective, b.perspective, between), 0},
          .linear = {std::lerp(a.linear, b.linear, t), 0},
          .z = std::lerp(a.z, b.z, t),
          .w = 1 / inverseW};
}

}  // namespace qor::gpu
