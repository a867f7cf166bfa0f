// The faces of a cube map: +x, -x, +y, -y, +z, -z.
#pragma once

#include <array>
#include <cmath>

#include "common/types.h"

namespace qor::gpu {

struct CubePoint {
  u32 face;
  double s, t;   // From -|major| to |major|.
  double major;  // The direction's component along the face's axis.
};

inline CubePoint ProjectOnCube(double x, double y, double z) {
  if (std::abs(z) >= std::abs(x) && std::abs(z) >= std::abs(y)) return {z < 0 ? 5u : 4u, z < 0 ? -x : x, -y, z};
  if (std::abs(y) >= std::abs(x)) return {y < 0 ? 3u : 2u, x, y < 0 ? -z : z, y};
  return {x < 0 ? 1u : 0u, x < 0 ? z : -z, -y, x};
}

// The direction through the point (s, t) of the plane of a face, which spans -1 to 1.
inline std::array<double, 3> CubeDirection(u32 face, double s, double t) {
  const double sign = face % 2 ? -1 : 1;
  if (face < 2) return {sign, -t, -sign * s};
  if (face < 4) return {s, sign, sign * t};
  return {sign * s, -t, sign};
}

}  // namespace qor::gpu
