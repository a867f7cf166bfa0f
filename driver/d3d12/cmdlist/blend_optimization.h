// The blend-optimisation bits of a colour target's info register, from the bound pipeline's word: the discard code
// of target i in bits 4i to 4i+3, its skip-read code 32 bits above.
#pragma once

#include "common/register_fields.h"

namespace qor {

inline constexpr u32 kBlendOptimizationOff = 0;
inline constexpr u32 kBlendOptimizationNever = 1;  // neither discard nor skip reads, whatever the pipeline says
inline constexpr u32 kBlendOptimizationMask =
    reg::color_info::kSkipReadCode.Mask() | reg::color_info::kDiscardCode.Mask();

constexpr u32 kBlendCodeBits = 4, kSkipReadCodesShift = 32;

constexpr u32 BlendDiscardCode(u64 word, u32 target) { return u32(word >> (target * kBlendCodeBits)) & 0xF; }
constexpr u32 BlendSkipReadCode(u64 word, u32 target) {
  return u32(word >> (kSkipReadCodesShift + target * kBlendCodeBits)) & 0xF;
}

constexpr bool BlendOptimizationChanged(u64 changed, u32 target) {
  return BlendDiscardCode(changed, target) != 0 || BlendSkipReadCode(changed, target) != 0;
}

constexpr u32 BlendOptimizationBits(u32 setting, u64 word, u32 target) {
  using namespace reg::color_info;
  if (setting == kBlendOptimizationNever) return kSkipReadCode(1) | kDiscardCode(1);
  return kSkipReadCode(BlendSkipReadCode(word, target) & kSkipReadCode.Max()) |
         kDiscardCode(BlendDiscardCode(word, target) & kDiscardCode.Max());
}

}  // namespace qor
