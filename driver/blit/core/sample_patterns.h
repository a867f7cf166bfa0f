// Where the samples of a pixel lie, for each sample count.
#pragma once

#include "driver/blit/core/blit_library.h"
#include "driver/blit/core/library_heap.h"

namespace qor {

// Empty unless there are 2, 4, 8 or 16 samples.
std::span<const BlitSamplePosition> GetDefaultSamplePositions(u32 sampleCount, bool perPixel);

class BlitSamplePatterns {
 public:
  // A pattern of the client's that cannot be copied is absent.
  explicit BlitSamplePatterns(const BlitLibraryCreateInfo& info);

  // The positions for one pixel, or for each of four. Empty when there is no pattern.
  std::span<const BlitSamplePosition> Of(u32 sampleCount) const {
    return sampleCount - 1 < kMaxBlitSamples ? patterns_[sampleCount - 1] : std::span<const BlitSamplePosition>();
  }

 private:
  std::array<std::span<const BlitSamplePosition>, kMaxBlitSamples> patterns_{};
  std::array<LibraryArray<BlitSamplePosition>, kMaxBlitSamples> copies_;
};

}  // namespace qor
