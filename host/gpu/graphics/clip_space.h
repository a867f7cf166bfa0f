// What triangles, lines and points share on their way from clip space to the screen.
#pragma once

#include <algorithm>

#include "common/bits.h"
#include "common/register_fields.h"
#include "host/gpu/graphics/rasterizer.h"
#include "host/gpu/small_float.h"

namespace qor::gpu {

inline constexpr i64 kSubpixels = 256;
inline constexpr double kGuardBandPixels = 1 << 16;
inline constexpr double kSmallestW = 0x1p-100;

// Positions that arrive pre-transformed are on the screen as they stand: the transform is the identity, and their w
// is the reciprocal of the one that weighs the attributes.
struct Viewport {
  Viewport(const Registers& registers, u32 index)
      : isPreTransformed(registers(ContextReg::ViewportControl) == reg::viewport_control::kPreTransformed) {
    for (u32 axis = 0; axis < 3; ++axis) {
      scale[axis] =
          isPreTransformed ? 1 : FloatFromBits(registers(ContextReg::ViewportTransforms, 6 * index + 2 * axis));
      offset[axis] =
          isPreTransformed ? 0 : FloatFromBits(registers(ContextReg::ViewportTransforms, 6 * index + 2 * axis + 1));
    }
  }

  // The w of a position, by which its coordinates are divided and its attributes weighed.
  double W(double w) const { return isPreTransformed ? 1 / w : w; }
  // Where a coordinate of a position with that w lies on the screen, or in depth.
  double Project(u32 axis, double coordinate, double w) const {
    return isPreTransformed ? coordinate : coordinate / w * scale[axis] + offset[axis];
  }

  bool isPreTransformed;
  std::array<double, 3> scale, offset;
};

// To 256ths of a pixel, within the guard band.
inline i64 Snap(double at) {
  return i64(RoundToEven(std::clamp(at, -kGuardBandPixels, kGuardBandPixels) * kSubpixels));
}

// The planes that bound what is drawn, as functions of a vertex that are not negative inside. The clip distances come
// first; a primitive whose vertices are all outside one cull distance is dropped whole.
template <typename Visit>
void ForEachClipPlane(const Registers& registers, const Viewport& viewport, Visit visit) {
  const u32 control = registers(ContextReg::ClipControl), outputs = registers(ContextReg::VertexOutputs);
  for (u32 i : SetBits(reg::vertex_outputs::kClipDistances.Get(outputs)))
    visit([i](const Vertex& v) -> double { return v.distances[i]; });
  if (!reg::clip_control::kNoNearClip.Get(control)) visit([](const Vertex& v) -> double { return v.position[2]; });
  if (!reg::clip_control::kNoFarClip.Get(control))
    visit([](const Vertex& v) { return double(v.position[3]) - v.position[2]; });
  for (u32 axis = 0; axis < 2; ++axis) {
    for (const double side : {-1.0, 1.0}) {
      visit([&viewport, axis, side](const Vertex& v) {
        if (viewport.isPreTransformed) return kGuardBandPixels + side * v.position[axis];
        return kGuardBandPixels * v.position[3] +
               side * (v.position[axis] * viewport.scale[axis] + v.position[3] * viewport.offset[axis]);
      });
    }
  }
}

template <typename Vertices>
bool IsCulledByDistance(const Registers& registers, const Vertices& vertices) {
  for (u32 i : SetBits(reg::vertex_outputs::kCullDistances.Get(registers(ContextReg::VertexOutputs)))) {
    if (std::ranges::all_of(vertices, [&](const Vertex* v) { return v->distances[i] < 0; })) return true;
  }
  return false;
}

}  // namespace qor::gpu
