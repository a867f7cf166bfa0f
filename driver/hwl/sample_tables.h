// The hardware's sample tables: where the samples of each count and quality level lie, in which order the centroid
// is chosen among them, and how far from the pixel's centre they reach.
#pragma once

#include <span>

#include "driver/formats/sample_positions.h"

namespace qor {

// A quality of the centre or the standard pattern counts as 0. Empty for a count without samples to place.
std::span<const SamplePosition> SelectSampleLocationTable(u32 sampleCount, u32 quality);
// The row of the pattern table that holds that table.
u32 SampleLocationRow(u32 sampleCount, u32 quality);
// The centroid is the first covered sample of this order; a forced sample count takes them in their own order.
std::span<const u8> CentroidOrder(u32 samples, bool forcedSamples);
// In sixteenths of a pixel.
u32 MaxSampleDistance(u32 samples);

}  // namespace qor
