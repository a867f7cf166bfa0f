// The fields of the GPU's registers, as the hardware lays them out (common/register_fields.h), in the driver's names.
#pragma once

#include <algorithm>

#include "common/register_fields.h"

namespace qor::pm4 {

using namespace reg::fields;

// How far from its centre, in half viewports, the rasteriser's coordinates reach along one axis of a viewport that
// starts at `start` and is `extent` long, at most `limit` beyond it: only what goes further is clipped. A viewport of
// no extent has nothing to reach beyond, and clips at its edge.
inline float GuardBandScale(float start, float extent, float limit) {
  constexpr float kReach = 32768;
  const float half = extent / 2;
  if (!(half > 0)) return 1;
  return (std::min({start + kReach, kReach - (start + extent), limit}) + half) / half;
}

}  // namespace qor::pm4
