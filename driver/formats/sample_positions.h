// Where the samples of a pixel lie.
#pragma once

#include <span>

#include "common/types.h"

namespace qor {

// In sixteenths of a pixel, from its centre.
struct SamplePosition {
  i8 x, y;
};

// The quality level at which every sample lies at the centre.
inline constexpr u32 kCenterPatternQuality = 0xFFFFFFFE;
inline constexpr u32 kStandardPatternQuality = 0xFFFFFFFF;

// The table that shaders read has a row for each pattern, and each row has room for 16 samples of four floats.
inline constexpr u32 kSamplesPerPatternRow = 16;
inline constexpr u32 kSamplePatternRows = 8;
inline constexpr u32 kSamplePositionTableBytes = 2048;

// Row 0 has every sample at the centre.
u32 SamplePatternRow(u32 sampleCount, u32 quality);
std::span<const SamplePosition> SamplePositionsOfRow(u32 row);

void WriteSamplePositions(std::span<std::byte, kSamplePositionTableBytes> table);

}  // namespace qor
