// The instruction-set generations, and which chip has which.
#pragma once

#include "common/types.h"

namespace qor::gpu {

enum class Generation { Gen13 = 13, Gen14, Gen15, Gen16 };

// Generations 13 and 14 share one layout of instruction words, 15 and 16 another.
constexpr bool HasNewEncoding(Generation generation) { return generation >= Generation::Gen15; }

constexpr Generation GenerationOf(u32 family, u32 revision) {
  if (family <= 110) return Generation::Gen13;
  if (family <= 125) return Generation::Gen14;
  return family == 135 && revision > 32 ? Generation::Gen16 : Generation::Gen15;
}

}  // namespace qor::gpu
