/*
 * Supplies the sample positions for each sample count, from the client's arrays or from two
 * constant tables. The constructor settles every count once, in an array indexed by the count less
 * one, and later lookups only hand out spans of it. Client arrays are copied to the library heap
 * and owned by the object, so spans of them last no longer than it does.
 */
#include "driver/blit/core/sample_patterns.h"

#include <algorithm>

namespace qor {
namespace {

// The pattern of n samples begins at position n - 2.
// clang-format off
constexpr BlitSamplePosition kSharedPatterns[] = {
    {-4, 4}, {4, -4},
    {-2, -6}, {6, -2}, {-6, 2}, {2, 6},
    {1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7},
    {-7, -3}, {7, 3}, {1, -5}, {-5, 5}, {-3, -7}, {3, 7}, {5, -1}, {-1, 1},
    {-8, -6}, {4, 2}, {2, -8}, {-2, 6}, {-4, -2}, {0, 4}, {6, -4}, {-6, 0},
};
constexpr BlitSamplePosition kPerPixelPatterns[] = {
    {-6, -2}, {2, 6},
    {-8, 7}, {4, -5}, {-4, -1}, {0, 3},
    {-8, -7}, {6, 7}, {0, -5}, {-6, 5}, {-4, -3}, {2, 3}, {4, -1}, {-2, 1},
};
// clang-format on

}  // namespace

// The offset works for powers of two alone: the patterns before that of 8 take 2 + 4 = 6 entries,
// which is 8 - 2. The per-pixel table ends with 8 samples, so 16 takes the shared one in either
// case.
std::span<const BlitSamplePosition> GetDefaultSamplePositions(u32 sampleCount, bool perPixel) {
  if (sampleCount != 2 && sampleCount != 4 && sampleCount != 8 && sampleCount != 16) return {};
  return {(perPixel && sampleCount != 16 ? kPerPixelPatterns : kSharedPatterns) + sampleCount - 2, sampleCount};
}

BlitSamplePatterns::BlitSamplePatterns(const BlitLibraryCreateInfo& info) {
  const bool perPixel = info.options.Has(BlitOption::PerPixelSamplePatterns);
  for (u32 i = 0; i < kMaxBlitSamples; ++i) {
    const std::span<const BlitSamplePosition> custom = info.samplePatterns[i];
    if (custom.empty()) {
      patterns_[i] = GetDefaultSamplePositions(i + 1, perPixel);
      continue;
    }
    // A longer array is cut and a shorter one keeps its length. Four samples keep at most 4
    // positions, or 16 with per-pixel patterns.
    const size_t count = std::min<size_t>(custom.size(), (i + 1) * (perPixel ? 4 : 1));
    copies_[i].reset(static_cast<BlitSamplePosition*>(LibraryAllocate(count * sizeof(BlitSamplePosition))));
    // The default is not put in its place.
    if (!copies_[i]) continue;
    std::uninitialized_copy_n(custom.begin(), count, copies_[i].get());
    patterns_[i] = {copies_[i].get(), count};
  }
}

}  // namespace qor
