// The class that a chip code belongs to: chips of one class share their families of features.
#pragma once

#include "common/types.h"

namespace qor::sc {

// 0 for a code that names no chip.
constexpr u32 MapChipCodeToClass(u32 code) {
  struct CodeRange {
    u32 first, last, chipClass;
  };
  constexpr CodeRange kClasses[] = {{1, 4, 1},   {5, 6, 2},   {7, 10, 3},  {11, 12, 4},
                                    {13, 13, 5}, {14, 14, 6}, {15, 16, 8}, {17, 18, 10}};
  for (const CodeRange& range : kClasses) {
    if (code >= range.first && code <= range.last) return range.chipClass;
  }
  return 0;
}

}  // namespace qor::sc
