// The constants with which a presentation blit packs its pixels into a video layout.
#pragma once

#include <array>

#include "common/types.h"

namespace qor {

// The conversion shaders read it as 32 dwords.
struct VideoLayoutRecord {
  static constexpr u32 kFirstPackingWord = 5;

  u32 widthMultiplier;
  u32 keepsColors;  // the colour conversion is the identity
  u32 word2;
  float largestCode;
  float reciprocal;
  std::array<u32, 27> packing;  // byte masks and shift counts
};
static_assert(sizeof(VideoLayoutRecord) == 128);

// Null beyond the last.
const VideoLayoutRecord* GetVideoLayoutRecord(u32 index);

}  // namespace qor
