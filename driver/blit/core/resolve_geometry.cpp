#include "driver/blit/core/resolve_geometry.h"

#include "driver/blit/core/blit_device.h"

namespace qor {
namespace {

constexpr double kSubpixels = 16;
// A colour sample farther than this, in squared sixteenths, is no neighbour.
constexpr u32 kNeighbourReach = 100000;
constexpr u32 kGroupSize = 4;  // coverage samples per group of twelve words

BlitSamplePosition PositionOf(std::span<const BlitSamplePosition> table, u32 sample) {
  return sample < table.size() ? table[sample] : BlitSamplePosition{0, 0};
}

// Where the colour samples lie from a coverage sample, by quadrant: the slopes towards them and how many there are.
enum Quadrant : u32 { kBelowRight, kBelowLeft, kAboveRight, kAboveLeft, kQuadrants };

struct SlopeRange {
  double min = 100;
  double max = -100;
  u32 count = 0;
};

using Slopes = std::array<SlopeRange, kQuadrants>;

Slopes ClassifyColourSamples(std::span<const BlitSamplePosition> table, BlitSamplePosition e, u32 fragments) {
  Slopes slopes{};
  for (u32 f = 0; f < fragments; ++f) {
    const BlitSamplePosition p = PositionOf(table, f);
    // A zero denominator gives an infinity or a NaN, which the comparisons take as they come.
    const double slope = double(e.y - p.y) / double(e.x - p.x);
    const bool below = p.y > e.y;
    const bool right = p.x > e.x;
    SlopeRange& range = slopes[below ? (right ? kBelowRight : kBelowLeft) : (right ? kAboveRight : kAboveLeft)];
    if (slope < range.min) range.min = slope;
    if (slope > range.max) range.max = slope;
    ++range.count;
  }
  return slopes;
}

// One wedge around the pixel centre. The neighbour lies that way when quadrant `empty` holds no colour sample and
// either `alsoEmpty` holds none or the slopes `steeper` and `flatter` do not overlap; else when `fallbackEmpty`
// holds none and the second pair do not overlap.
struct Wedge {
  Quadrant empty, alsoEmpty;
  Quadrant steeper, flatter;  // steeper.min > flatter.max
  Quadrant fallbackEmpty;
  Quadrant fallbackSteeper, fallbackFlatter;
  i32 dx, dy;
};

constexpr Wedge kBelow{kBelowLeft, kBelowRight, kAboveLeft, kBelowRight, kBelowRight, kBelowLeft, kAboveRight, 0, 1};
constexpr Wedge kLeft{kBelowLeft, kAboveLeft, kAboveLeft, kBelowRight, kAboveLeft, kAboveRight, kBelowLeft, -1, 0};
constexpr Wedge kRight{kAboveRight, kBelowRight, kBelowRight, kAboveLeft, kBelowRight, kBelowLeft, kAboveRight, 1, 0};
constexpr Wedge kAbove{kAboveRight, kAboveLeft, kBelowRight, kAboveLeft, kAboveLeft, kAboveRight, kBelowLeft, 0, -1};

const Wedge& WedgeOf(BlitSamplePosition p) {
  if (p.y > p.x) return p.y > -p.x ? kBelow : kLeft;
  return p.y > -p.x ? kRight : kAbove;
}

bool LiesThatWay(const Wedge& wedge, const Slopes& s) {
  if (s[wedge.empty].count == 0 && (s[wedge.alsoEmpty].count == 0 || s[wedge.steeper].min > s[wedge.flatter].max)) {
    return true;
  }
  return s[wedge.fallbackEmpty].count == 0 && s[wedge.fallbackSteeper].min > s[wedge.fallbackFlatter].max;
}

// -1 when there is no colour sample within reach.
i32 NearestColourSample(std::span<const BlitSamplePosition> table, BlitSamplePosition e, u32 fragments, i32 dx,
                        i32 dy) {
  i32 nearest = -1;
  u32 best = kNeighbourReach;
  for (u32 f = 0; f < fragments; ++f) {
    const BlitSamplePosition p = PositionOf(table, f);
    const u32 ex = u32(p.x + 16 * dx - e.x);
    const u32 ey = u32(p.y + 16 * dy - e.y);
    const u32 distance = ex * ex + ey * ey;
    if (distance < best) {
      best = distance;
      nearest = i32(f);
    }
  }
  return nearest;
}

}  // namespace

std::span<const BlitSamplePosition> SampleTableFor(const BlitDevice& device, std::span<const BlitSamplePosition> given,
                                                   u32 sampleCount) {
  return given.empty() ? device.SamplePatterns().Of(sampleCount) : given;
}

BlitResult ComputeSampleFit(std::span<const BlitSamplePosition> table, u32 samples, bool withMoments, SampleFit& fit) {
  if (samples > kMaxFitSamples) return BlitResult::NotSupported;
  fit = {};
  if (samples == 0) return BlitResult::Ok;
  double cx = 0, cy = 0;
  for (u32 k = 0; k < samples; ++k) {
    cx += PositionOf(table, k).x / kSubpixels;
    cy += PositionOf(table, k).y / kSubpixels;
  }
  cx /= samples;
  cy /= samples;
  std::array<double, 2 * kMaxFitSamples> offsets{};
  for (u32 k = 0; k < samples; ++k) {
    offsets[2 * k] = PositionOf(table, k).x / kSubpixels - cx;
    offsets[2 * k + 1] = PositionOf(table, k).y / kSubpixels - cy;
    fit.offsets[2 * k] = float(offsets[2 * k]);
    fit.offsets[2 * k + 1] = float(offsets[2 * k + 1]);
  }
  if (!withMoments) return BlitResult::Ok;
  double sxx = 0, syy = 0, sxy = 0;
  for (i32 i = -1; i <= 1; ++i) {
    for (i32 j = -1; j <= 1; ++j) {
      for (u32 k = 0; k < samples; ++k) {
        const double u = i + offsets[2 * k];
        const double v = j + offsets[2 * k + 1];
        sxx += u * u;
        syy += v * v;
        sxy += u * v;
      }
    }
  }
  const double det = sxx * syy - sxy * sxy;
  fit.moments = {float(sxx), float(sxy), float(sxy), float(syy)};
  fit.inverseMoments = {float(syy / det), float(-sxy / det), float(-sxy / det), float(sxx / det)};
  return BlitResult::Ok;
}

BlitResult FindCoverageSampleNeighbours(std::span<const BlitSamplePosition> table, u32 fragments, u32 samples,
                                        CoverageNeighbours& out) {
  out = {};
  if (fragments >= samples) return BlitResult::Ok;
  if (samples - fragments > kMaxCoverageSamples) return BlitResult::NotSupported;
  for (u32 r = 0; r < samples - fragments; ++r) {
    const BlitSamplePosition e = PositionOf(table, fragments + r);
    const Wedge& wedge = WedgeOf(e);
    const bool that = LiesThatWay(wedge, ClassifyColourSamples(table, e, fragments));
    const i32 dx = that ? wedge.dx : 0;
    const i32 dy = that ? wedge.dy : 0;
    const i32 nearest = NearestColourSample(table, e, fragments, dx, dy);
    const u32 base = (r / kGroupSize) * 3 * kGroupSize + r % kGroupSize;
    out[base] = u32(dx);
    out[base + kGroupSize] = u32(dy);
    out[base + 2 * kGroupSize] = u32(4 * nearest);
  }
  return BlitResult::Ok;
}

}  // namespace qor
