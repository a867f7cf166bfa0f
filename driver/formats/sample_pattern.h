// What a sample count and a quality level come to: the higher levels test coverage at more points than they store.
#pragma once

#include "common/bits.h"

namespace qor {

struct SamplePattern {
  u8 log2Fragments = 0;
  u8 log2CoverageSamples = 0;
  u8 log2DepthSamples = 0;
};

inline constexpr u32 kMaxSampleCount = 16;

constexpr bool IsValidSampleCount(u32 sampleCount) {
  return std::has_single_bit(sampleCount) && sampleCount <= kMaxSampleCount;
}

constexpr u32 QualityLevelCount(u32 sampleCount) {
  if (sampleCount == 2) return 5;
  return sampleCount == 4 || sampleCount == 8 ? 17 : 1;
}

// A quality level is the number of coverage samples that is wanted. One beyond the last counts as 0.
constexpr SamplePattern SamplePatternOf(u32 sampleCount, u32 quality) {
  constexpr u32 kMaxDepthSamples = 8;
  if (!IsValidSampleCount(sampleCount)) return {};
  const bool moreCoverage = quality > sampleCount && quality < QualityLevelCount(sampleCount);
  return {u8(Log2(sampleCount)), u8(Log2(moreCoverage ? quality : sampleCount)),
          u8(Log2(sampleCount < kMaxDepthSamples ? sampleCount : kMaxDepthSamples))};
}

// The first level that tests coverage at twice as many points as it stores; 0 when there is none.
constexpr u32 FindCoverageQualityLevel(u32 sampleCount) {
  return QualityLevelCount(sampleCount) > 1 ? 2 * sampleCount : 0;
}

}  // namespace qor
