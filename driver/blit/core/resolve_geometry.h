// The geometry that the shaders of a multi-pass resolve need, computed on the CPU for one sample-location table:
// where the samples lie around their centroid, the moments of a fit over the pixel's neighbourhood, and for each
// sample that has coverage but no colour of its own, the neighbouring pixel and colour sample to borrow from.
#pragma once

#include <array>
#include <span>

#include "driver/blit/core/blit_library.h"

namespace qor {

class BlitDevice;

// The shaders read the offsets of at most 16 samples, and the neighbours of at most 8 coverage samples.
inline constexpr u32 kMaxFitSamples = 16;
inline constexpr u32 kMaxCoverageSamples = 8;

struct SampleFit {
  std::array<float, 2 * kMaxFitSamples> offsets{};  // x, y of each sample from the centroid, in pixels
  std::array<float, 4> moments{};                   // the 2 x 2 matrix, row by row
  std::array<float, 4> inverseMoments{};
};

// For each coverage sample: its neighbour direction and four times the index of the colour sample it borrows.
// Coverage samples 0-3 take words 0-11 (all dx, all dy, all indices), 4-7 words 12-23 in the same way.
using CoverageNeighbours = std::array<u32, 24>;

// What one pass of the reconstruction reads of the geometry of one sample-location table; what it does not read is
// null.
struct SampleFitRecord {
  const std::array<float, 4>* moments = nullptr;
  const std::array<float, 4>* inverseMoments = nullptr;
  const std::array<float, 2 * kMaxFitSamples>* fragmentOffsets = nullptr;
  const std::array<float, 2 * kMaxFitSamples>* sampleOffsets = nullptr;
  const CoverageNeighbours* neighbours = nullptr;
};

// The table given, else the device's own for the sample count; empty means every sample lies at the centre.
std::span<const BlitSamplePosition> SampleTableFor(const BlitDevice& device, std::span<const BlitSamplePosition> given,
                                                   u32 sampleCount);

// The offsets of the first `samples` positions; with `withMoments`, also the moments over the 3 x 3 pixels around.
// Refused for more samples than the shaders read.
BlitResult ComputeSampleFit(std::span<const BlitSamplePosition> table, u32 samples, bool withMoments, SampleFit& fit);

// Samples `fragments` to `samples` - 1 have coverage only. Refused when there are more of them than the shaders read.
BlitResult FindCoverageSampleNeighbours(std::span<const BlitSamplePosition> table, u32 fragments, u32 samples,
                                        CoverageNeighbours& out);

}  // namespace qor
